// The operating-system layer. Everything outside src/os/ reaches the operating system
// through these declarations; exactly one port (win32/ or posix/) is compiled.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace os {

// Path separator of the port: a folder path handed around the program ends with it.
#if defined(_WIN32)
inline constexpr wchar_t kPathSeparator = L'\\';
#else
inline constexpr wchar_t kPathSeparator = L'/';
#endif

// ---- files and folders ----------------------------------------------------------------

// The system's temporary path without a trailing separator; empty when there is none.
std::wstring TempPath();

// File attribute bits, with the values Windows gives them.
inline constexpr std::uint32_t kInvalidAttributes = 0xFFFFFFFFu;
inline constexpr std::uint32_t kAttributeReadOnly = 0x01;
inline constexpr std::uint32_t kAttributeDirectory = 0x10;
inline constexpr std::uint32_t kAttributeNormal = 0x80;
inline constexpr std::uint32_t kAttributeReparsePoint = 0x400;  // a link or junction

// Attributes of a file or folder; kInvalidAttributes when nothing is there.
std::uint32_t AttributesOf(const std::wstring& path);

// Sets the attributes of a file (read-only and normal are the ones the program uses).
// Links are not followed: a link's target keeps its attributes.
bool SetAttributes(const std::wstring& path, std::uint32_t attributes);

// Deletes a file. A read-only file is not deleted. A link (a symbolic link, or a
// junction on Windows) is removed itself, whatever it points at; a folder stays.
bool RemoveFile(const std::wstring& path);

// Moves a file over another, replacing it. A read-only or locked target stays as it was.
bool MoveFileOver(const std::wstring& from, const std::wstring& to);

// The path under which the system finds the file: on Windows the path itself; on the
// Linux host, where names are case-sensitive, each missing component is replaced by an
// existing one that differs only in the case of A-Z, as Windows would find it.
std::wstring NativePath(const std::wstring& path);

// Creates a folder and every missing folder above it; true when it exists afterwards.
bool CreateFolderTree(const std::wstring& folder);

// Makes the program's working folder its own before anything is written into it. A
// missing folder is created (its parent must exist) for the current user alone. An
// existing one must be a real folder, not a link or another reparse point, and on the
// Linux host owned by the current user, whose access alone it then gets. Windows: the
// folder stays open until the process ends, without delete sharing, so that it cannot be
// renamed or replaced. The Linux host cannot hold a folder against renaming: there the
// parent must belong to root or the current user and, if others may write to it, carry
// the sticky bit. Held: the folder is safe (and held); NotCreated: it is missing (or a
// plain file) and could not be made; Refused: something else stands there.
enum class FolderClaim { Held, NotCreated, Refused };
FolderClaim ClaimPrivateFolder(const std::wstring& folder);

// A file opened for writing: created, or an existing one truncated to 0 bytes, and
// shared with nobody (another opener fails while it is open). A read-only file cannot
// be opened this way. A link of that name is replaced by the new file; its target is
// never opened. Null when the file cannot be opened.
struct FileForWriting;
FileForWriting* CreateForWriting(const std::wstring& path);
// Bytes actually written (0 on failure).
std::uint32_t Write(FileForWriting* file, const void* data, std::uint32_t count);
void Close(FileForWriting* file);

// One entry of a folder listing.
struct FindData {
  std::uint32_t attributes = 0;
  std::wstring name;
};
// A listing of the entries that match a pattern such as folder + "*.*" (wildcards * and
// ?, in the last component only; "*.*" matches every name). Null when nothing matches.
struct FindSearch;
FindSearch* FindFirst(const std::wstring& pattern, FindData* entry);
bool FindNext(FindSearch* search, FindData* entry);
void EndFind(FindSearch* search);

// The path as narrow text for libraries that open files by a narrow name: on Windows the
// program's narrow conversion (empty when a character does not fit); on the Linux host the
// file system's UTF-8 form of NativePath.
std::string NarrowPath(const std::wstring& path);

// A path as the C++ library's file streams and file-system functions take it, and back:
// on Windows the wide text itself; on the Linux host the file system's UTF-8 bytes (any
// text converts, nothing throws). The path is taken as given (see NativePath).
std::filesystem::path FileSystemPath(const std::wstring& path);
std::wstring FromFileSystemPath(const std::filesystem::path& path);

// Root folders of the drives with removable media that can be read, in order; each ends
// with the separator. Windows: drives C: and later of the removable type whose volume
// can be read. Linux host: mount points of removable block devices, sorted; for tests
// only, the folders named in TALVEX_TEST_REMOVABLE_MEDIA (separated by ":") are added.
std::vector<std::wstring> RemovableDriveRoots();

// Replaces each %NAME% whose variable is set by its value, as Windows expands
// environment strings; an unset %NAME% stays as written.
std::wstring ExpandEnvironment(const std::wstring& text);

// The value of `key` in the file's version resource, string table 040904b0 only (U.S.
// English, Unicode). False when the file has no such string.
bool FileVersionString(const std::wstring& file, const std::wstring& key, std::wstring* value);

// ---- processes and threads ----------------------------------------------------------

// True on Windows 8 (version 6.2) or later, and on the Linux host.
bool IsWindows8OrLater();

// Id of the running process.
std::uint32_t CurrentProcessId();

// Waits on the current thread for the given time; the wait always runs to its end.
void TimedWait(unsigned milliseconds);

// Starts a detached thread running routine(argument); false when it could not start.
bool StartThread(void (*routine)(void*), void* argument);

// Tells the system once that the machine and the display are in use (idle timers reset).
void KeepAwake();

// Ends the process at once with the exit code.
[[noreturn]] void Exit(int code);

// Starts a program with a parameter text in a working folder without waiting for it.
// True when the system reports that the program was started.
bool StartProgram(const std::wstring& file, const std::wstring& parameters,
                  const std::wstring& folder);

// A file held open for reading, shared for reading only: nobody can change, replace or
// delete it until it is released, so the file that was checked is the file started.
// Only a plain file is held: a link of that name, or a device, is refused.
struct HeldFile;
HeldFile* HoldFile(const std::wstring& path);
void Release(HeldFile* file);

// True when the held file carries a valid code signature (Authenticode) that chains to a
// trusted root, allows code signing, and whose signer's subject has exactly one common
// name, equal to `publisher` in full. The file is read in blocks, whatever its size.
bool CodeSignatureNames(HeldFile* file, const std::wstring& publisher);

}  // namespace os
