// The operating-system layer. Everything outside src/os/ reaches the operating system
// through these declarations; exactly one port (win32/ or posix/) is compiled.
#pragma once

#include <cstdint>
#include <string>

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

// Attributes of a file or folder; kInvalidAttributes when nothing is there.
std::uint32_t AttributesOf(const std::wstring& path);

// Sets the attributes of a file (read-only and normal are the ones the program uses).
bool SetAttributes(const std::wstring& path, std::uint32_t attributes);

// Deletes a file. A read-only file is not deleted.
bool RemoveFile(const std::wstring& path);

// Moves a file over another, replacing it. A read-only or locked target stays as it was.
bool MoveFileOver(const std::wstring& from, const std::wstring& to);

// The path under which the system finds the file: on Windows the path itself; on the
// Linux host, where names are case-sensitive, each missing component is replaced by an
// existing one that differs only in the case of A-Z, as Windows would find it.
std::wstring NativePath(const std::wstring& path);

// ---- processes and threads ----------------------------------------------------------

// Id of the running process.
std::uint32_t CurrentProcessId();

// Waits on the current thread for the given time; the wait always runs to its end.
void TimedWait(unsigned milliseconds);

// Starts a program with a parameter text in a working folder without waiting for it.
// True when the system reports that the program was started.
bool StartProgram(const std::wstring& file, const std::wstring& parameters,
                  const std::wstring& folder);

// True when the file carries a valid code signature whose signer is `publisher`.
bool CodeSignatureNames(const std::wstring& file, const std::wstring& publisher);

}  // namespace os
