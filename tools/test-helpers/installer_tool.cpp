// A stand-in for the device's installer tool, for the tests: it records what it received
// (command line, working folder, Wine's debug setting, the files beside it, a copy of
// UpdateInfo.xml) and ends.
// The record goes to the file named by TALVEX_TOOL_RECORD, else to
// BXUpdateTool.record.json in its working folder.
#include <windows.h>

#include "json_text.h"

#include <cstdio>
#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int) {
  wchar_t folder[MAX_PATH] = L"";
  GetCurrentDirectoryW(MAX_PATH, folder);
  wchar_t self[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, self, MAX_PATH);

  std::wstring files;
  std::string list;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW((std::wstring(folder) + L"\\*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      list += (list.empty() ? "" : ", ") + Json(entry.cFileName);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
  }

  wchar_t target[MAX_PATH * 2] = L"";
  std::wstring record;
  if (GetEnvironmentVariableW(L"TALVEX_TOOL_RECORD", target, MAX_PATH * 2) > 0) {
    record = target;
  } else {
    record = std::wstring(folder) + L"\\BXUpdateTool.record.json";
  }
  CopyFileW((std::wstring(folder) + L"\\UpdateInfo.xml").c_str(), (record + L".UpdateInfo.xml").c_str(), FALSE);

  // Wine's debug setting as the tool got it (null when it got none).
  wchar_t wineDebug[256] = L"";
  const DWORD wineDebugSize = GetEnvironmentVariableW(L"WINEDEBUG", wineDebug, 256);
  const std::string wineDebugJson = wineDebugSize > 0 && wineDebugSize < 256 ? Json(wineDebug) : "null";

  const std::string text = "{\"command_line\": " + Json(commandLine) + ", \"working_folder\": " + Json(folder) +
                           ", \"program\": " + Json(self) + ", \"wine_debug\": " + wineDebugJson +
                           ", \"files\": [" + list + "]}\n";
  HANDLE out = CreateFileW(record.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(out);
  return 0;
}
