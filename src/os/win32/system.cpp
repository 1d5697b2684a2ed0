// Processes, waits, files, code trust and drives on Windows.
#include <windows.h>
#include <process.h>
#include <shellapi.h>
#include <shlobj.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstdlib>

#include "os/os.h"
#include "util/text.h"

namespace os {

namespace {
// Windows refuses to overwrite or delete a read-only file. Not every implementation of the
// API does so for an administrator, so the rule is also applied here.
bool IsReadOnlyFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}
}  // namespace

std::wstring TempPath() {
  wchar_t buffer[MAX_PATH];
  const DWORD length = GetTempPathW(MAX_PATH, buffer);
  if (length == 0 || length >= MAX_PATH) return std::wstring();
  std::wstring path(buffer, length);
  if (!path.empty() && path.back() == L'\\') path.pop_back();
  return path;
}

std::uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

void TimedWait(unsigned milliseconds) {
  // The thread's own handle is never signalled while it waits: the wait always times out.
  WaitForSingleObject(GetCurrentThread(), milliseconds);
}

bool StartProgram(const std::wstring& file, const std::wstring& parameters,
                  const std::wstring& folder) {
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC;
  info.hwnd = nullptr;
  info.lpVerb = nullptr;
  info.lpFile = file.c_str();
  info.lpParameters = parameters.c_str();
  info.lpDirectory = folder.c_str();
  info.nShow = SW_SHOWNORMAL;
  return ShellExecuteExW(&info) != FALSE;
}

struct HeldFile {
  HANDLE handle;
  std::wstring path;
};

HeldFile* HoldFile(const std::wstring& path) {
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return new HeldFile{handle, path};
}

void Release(HeldFile* file) {
  if (file == nullptr) return;
  CloseHandle(file->handle);
  delete file;
}

bool CodeSignatureNames(HeldFile* file, const std::wstring& publisher) {
  if (file == nullptr) return false;
  WINTRUST_FILE_INFO fileInfo = {};
  fileInfo.cbStruct = sizeof fileInfo;
  fileInfo.pcwszFilePath = file->path.c_str();
  fileInfo.hFile = file->handle;  // the held file itself is read
  WINTRUST_DATA data = {};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  // No revocation check: updates from a USB drive run offline, where an online check
  // could only fail or stall. Trust rests on the chain to a trusted root and the signer.
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwProvFlags = WTD_REVOCATION_CHECK_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &fileInfo;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);

  bool named = false;
  if (status == ERROR_SUCCESS) {
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data.hWVTStateData);
    CRYPT_PROVIDER_SGNR* signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    if (signer != nullptr && signer->csCertChain > 0 && signer->pasCertChain[0].pCert != nullptr) {
      wchar_t name[512] = L"";
      CertGetNameStringW(signer->pasCertChain[0].pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, 512);
      named = publisher == name;
    }
  }
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  return named;
}

std::uint32_t AttributesOf(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }

bool SetAttributes(const std::wstring& path, std::uint32_t attributes) {
  return SetFileAttributesW(path.c_str(), attributes) != FALSE;
}

bool RemoveFile(const std::wstring& path) {
  if (IsReadOnlyFile(path)) return false;
  return DeleteFileW(path.c_str()) != FALSE;
}

bool MoveFileOver(const std::wstring& from, const std::wstring& to) {
  if (IsReadOnlyFile(to)) return false;
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
         FALSE;
}

std::wstring NativePath(const std::wstring& path) { return path; }

bool CreateFolderTree(const std::wstring& folder) {
  return SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr) == ERROR_SUCCESS;
}

FileForWriting* CreateForWriting(const std::wstring& path) {
  if (IsReadOnlyFile(path)) return nullptr;
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return reinterpret_cast<FileForWriting*>(handle);
}

std::uint32_t Write(FileForWriting* file, const void* data, std::uint32_t count) {
  if (file == nullptr) return 0;
  DWORD written = 0;
  if (!::WriteFile(reinterpret_cast<HANDLE>(file), data, count, &written, nullptr)) {
    GetLastError();  // fetched and ignored: the short count tells the caller
  }
  return written;
}

void Close(FileForWriting* file) {
  if (file != nullptr) CloseHandle(reinterpret_cast<HANDLE>(file));
}

struct FindSearch {
  HANDLE handle;
};

namespace {
void Fill(const WIN32_FIND_DATAW& data, FindData* entry) {
  entry->attributes = data.dwFileAttributes;
  entry->name = data.cFileName;
}
}  // namespace

FindSearch* FindFirst(const std::wstring& pattern, FindData* entry) {
  WIN32_FIND_DATAW data = {};
  HANDLE handle = FindFirstFileW(pattern.c_str(), &data);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  Fill(data, entry);
  return new FindSearch{handle};
}

bool FindNext(FindSearch* search, FindData* entry) {
  if (search == nullptr) return false;
  WIN32_FIND_DATAW data = {};
  if (!FindNextFileW(search->handle, &data)) return false;
  Fill(data, entry);
  return true;
}

void EndFind(FindSearch* search) {
  if (search == nullptr) return;
  ::FindClose(search->handle);
  delete search;
}

namespace {
struct ThreadStart {
  void (*routine)(void*);
  void* argument;
};

unsigned __stdcall ThreadMain(void* param) {
  ThreadStart start = *static_cast<ThreadStart*>(param);
  delete static_cast<ThreadStart*>(param);
  start.routine(start.argument);
  return 0;
}
}  // namespace

bool StartThread(void (*routine)(void*), void* argument) {
  auto* start = new ThreadStart{routine, argument};
  const uintptr_t thread = _beginthreadex(nullptr, 0, ThreadMain, start, 0, nullptr);
  if (thread == 0) {
    delete start;
    return false;
  }
  CloseHandle(reinterpret_cast<HANDLE>(thread));  // never joined
  return true;
}

void KeepAwake() { SetThreadExecutionState(ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED); }

void Exit(int code) { std::exit(code); }

std::wstring ExpandEnvironment(const std::wstring& text) {
  wchar_t buffer[261] = {};
  const DWORD length = ExpandEnvironmentStringsW(text.c_str(), buffer, 261);
  if (length == 0 || length > 261) return text;  // failed or too long: the text as written
  return buffer;
}

bool FileVersionString(const std::wstring& file, const std::wstring& key, std::wstring* value) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) return false;
  std::wstring block(size / sizeof(wchar_t) + 1, L'\0');
  if (!GetFileVersionInfoW(file.c_str(), 0, size, &block[0])) return false;
  const std::wstring query = L"\\StringFileInfo\\040904b0\\" + key;
  void* text = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(&block[0], query.c_str(), &text, &length) || text == nullptr) return false;
  *value = static_cast<const wchar_t*>(text);
  return true;
}

bool IsWindows8OrLater() {
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto getVersion = reinterpret_cast<RtlGetVersionFn>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
  OSVERSIONINFOEXW info = {};
  info.dwOSVersionInfoSize = sizeof info;  // 284
  if (getVersion == nullptr) return false;
  getVersion(&info);
  return info.dwMajorVersion > 6 || (info.dwMajorVersion == 6 && info.dwMinorVersion >= 2);
}

std::string NarrowPath(const std::wstring& path) { return ToNarrow(path); }

std::vector<std::wstring> RemovableDriveRoots() {
  std::vector<std::wstring> roots;
  wchar_t buffer[260] = {};
  if (GetLogicalDriveStringsW(259, buffer) == 0) return roots;
  for (const wchar_t* root = buffer; *root != L'\0'; root += wcslen(root) + 1) {
    if (root[0] < L'C') continue;  // drives A: and B: are never searched
    wchar_t volume[255];
    if (!GetVolumeInformationW(root, volume, 255, nullptr, nullptr, nullptr, nullptr, 0)) continue;
    if (GetDriveTypeW(root) != DRIVE_REMOVABLE) continue;
    roots.emplace_back(root);
  }
  return roots;
}

}  // namespace os
