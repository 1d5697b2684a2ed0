// Processes, waits and files on Windows.
#include <windows.h>
#include <shellapi.h>

#include "os/os.h"

namespace os {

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

bool CodeSignatureNames(const std::wstring&, const std::wstring&) {
  // Code signatures cannot be verified in this build, so none is accepted and the
  // installer tool is never started.
  return false;
}

}  // namespace os

namespace os {

std::uint32_t AttributesOf(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }

bool SetAttributes(const std::wstring& path, std::uint32_t attributes) {
  return SetFileAttributesW(path.c_str(), attributes) != FALSE;
}

bool RemoveFile(const std::wstring& path) { return DeleteFileW(path.c_str()) != FALSE; }

bool MoveFileOver(const std::wstring& from, const std::wstring& to) {
  // Windows refuses to replace a read-only file; not every implementation of the API
  // does, so the rule is applied here as well.
  const DWORD target = GetFileAttributesW(to.c_str());
  if (target != INVALID_FILE_ATTRIBUTES && (target & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
    return false;
  }
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
         FALSE;
}

std::wstring NativePath(const std::wstring& path) { return path; }

}  // namespace os
