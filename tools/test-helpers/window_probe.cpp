// Test helper for the Windows program under Wine: finds the program's message boxes and
// main window, reports what they show as one JSON object on standard output, and presses
// message box buttons.
//
//   window_probe box CAPTION TIMEOUT_MS      waits for a message box; reports it
//   window_probe press CAPTION ok|yes|no     presses a button of that message box
//   window_probe window TIMEOUT_MS           waits for the main window; reports it
//   window_probe about TIMEOUT_MS            sends the main window the About command (104,
//                                            Help / About ...), waits for the About dialog,
//                                            reports it and closes it
//
// Exit code 0 on success, 2 when nothing was found in time, 1 on bad arguments.
#include <windows.h>

#include "json_text.h"

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr wchar_t kMainClass[] = L"DUV_Talvex_Update_Checker_Class";

// WM_GETTEXT itself: GetWindowText does not ask the window of another process.
std::wstring WindowText(HWND window) {
  const auto length = static_cast<std::size_t>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
  std::wstring text(length + 1, L'\0');
  const auto got = static_cast<std::size_t>(
      SendMessageW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(&text[0])));
  text.resize(got < length ? got : length);
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = L"";
  if (window != nullptr) GetClassNameW(window, name, 256);
  return name;
}

struct Search {
  const wchar_t* className;
  const wchar_t* caption;  // null: any caption
  HWND found;
};

BOOL CALLBACK Match(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  if (!IsWindowVisible(window) || ClassOf(window) != search->className) return TRUE;
  if (search->caption != nullptr && WindowText(window) != search->caption) return TRUE;
  search->found = window;
  return FALSE;
}

HWND WaitFor(const wchar_t* className, const wchar_t* caption, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    Search search{className, caption, nullptr};
    EnumWindows(Match, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) return search.found;
    if (GetTickCount() - start > timeoutMs) return nullptr;
    Sleep(100);
  }
}

int ReportBox(const wchar_t* caption, DWORD timeoutMs) {
  HWND box = WaitFor(L"#32770", caption, timeoutMs);
  if (box == nullptr) return 2;
  Sleep(300);  // let the box finish painting for screenshots
  // The text of a message box is the static control with id 0xFFFF.
  wchar_t text[4096] = L"";
  GetDlgItemTextW(box, 0xFFFF, text, 4096);
  std::string buttons;
  const std::pair<int, const char*> known[] = {{IDOK, "ok"}, {IDYES, "yes"}, {IDNO, "no"},
                                               {IDCANCEL, "cancel"}};
  for (const auto& [id, name] : known) {
    HWND button = GetDlgItem(box, id);
    if (button != nullptr && IsWindowVisible(button)) {
      buttons += buttons.empty() ? "" : ",";
      buttons += std::string("\"") + name + "\"";
    }
  }
  HWND owner = GetWindow(box, GW_OWNER);
  std::printf("{\"caption\": %s, \"text\": %s, \"buttons\": [%s], \"owner_class\": %s}\n",
              Json(WindowText(box)).c_str(), Json(text).c_str(), buttons.c_str(),
              Json(ClassOf(owner)).c_str());
  return 0;
}

int PressButton(const wchar_t* caption, const wchar_t* which) {
  const int id = _wcsicmp(which, L"yes") == 0 ? IDYES : _wcsicmp(which, L"no") == 0 ? IDNO : IDOK;
  HWND box = WaitFor(L"#32770", caption, 10000);
  if (box == nullptr) return 2;
  HWND button = GetDlgItem(box, id);
  if (button == nullptr) return 2;
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  std::printf("{\"pressed\": %s}\n", Json(which).c_str());
  return 0;
}

int ReportWindow(DWORD timeoutMs) {
  HWND window = WaitFor(kMainClass, nullptr, timeoutMs);
  if (window == nullptr) return 2;
  RECT rect;
  GetWindowRect(window, &rect);
  HWND log = FindWindowExW(window, nullptr, L"EDIT", nullptr);
  std::wstring logText;
  LONG logStyle = 0;
  LRESULT logLimit = 0;
  RECT logRect = {};
  if (log != nullptr) {
    logText = WindowText(log);
    logStyle = GetWindowLongW(log, GWL_STYLE);
    logLimit = SendMessageW(log, EM_GETLIMITTEXT, 0, 0);
    GetWindowRect(log, &logRect);
  }
  RECT client;
  GetClientRect(window, &client);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  std::printf(
      "{\"title\": %s, \"x\": %ld, \"y\": %ld, \"width\": %ld, \"height\": %ld, "
      "\"style\": %lu, \"exstyle\": %lu, \"has_menu\": %s, \"screen_width\": %d, "
      "\"screen_height\": %d, \"client_width\": %ld, \"client_height\": %ld, "
      "\"log_found\": %s, \"log_style\": %lu, \"log_limit\": %llu, \"log_width\": %ld, "
      "\"log_height\": %ld, \"log_text\": %s, \"pid\": %lu}\n",
      Json(WindowText(window)).c_str(), rect.left, rect.top, rect.right - rect.left,
      rect.bottom - rect.top, static_cast<unsigned long>(GetWindowLongW(window, GWL_STYLE)),
      static_cast<unsigned long>(GetWindowLongW(window, GWL_EXSTYLE)),
      GetMenu(window) != nullptr ? "true" : "false", GetSystemMetrics(SM_CXSCREEN),
      GetSystemMetrics(SM_CYSCREEN), client.right, client.bottom, log ? "true" : "false",
      static_cast<unsigned long>(logStyle), static_cast<unsigned long long>(logLimit),
      logRect.right - logRect.left, logRect.bottom - logRect.top, Json(logText).c_str(),
      static_cast<unsigned long>(pid));
  return 0;
}

struct Controls {
  std::string json;
};

BOOL CALLBACK AddControl(HWND control, LPARAM param) {
  auto* controls = reinterpret_cast<Controls*>(param);
  char entry[64];
  std::snprintf(entry, sizeof entry, "{\"id\": %d, \"class\": ", GetDlgCtrlID(control));
  controls->json += (controls->json.empty() ? "" : ", ") + std::string(entry) + Json(ClassOf(control)) +
                    ", \"text\": " + Json(WindowText(control)) + "}";
  return TRUE;
}

int ReportAbout(DWORD timeoutMs) {
  HWND window = WaitFor(kMainClass, nullptr, timeoutMs);
  if (window == nullptr) return 2;
  // Posted: the program only handles it while some work of it pumps messages.
  PostMessageW(window, WM_COMMAND, 104, 0);
  HWND about = WaitFor(L"#32770", L"About Updater", timeoutMs);
  if (about == nullptr) return 2;
  Controls controls;
  EnumChildWindows(about, AddControl, reinterpret_cast<LPARAM>(&controls));
  HWND owner = GetWindow(about, GW_OWNER);
  std::printf("{\"caption\": %s, \"owner_class\": %s, \"controls\": [%s]}\n", Json(WindowText(about)).c_str(),
              Json(ClassOf(owner)).c_str(), controls.json.c_str());
  PostMessageW(about, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && std::wcscmp(argv[1], L"box") == 0) return ReportBox(argv[2], std::wcstoul(argv[3], nullptr, 10));
  if (argc == 4 && std::wcscmp(argv[1], L"press") == 0) return PressButton(argv[2], argv[3]);
  if (argc == 3 && std::wcscmp(argv[1], L"window") == 0) return ReportWindow(std::wcstoul(argv[2], nullptr, 10));
  if (argc == 3 && std::wcscmp(argv[1], L"about") == 0) return ReportAbout(std::wcstoul(argv[2], nullptr, 10));
  std::fprintf(stderr, "usage: window_probe box CAPTION TIMEOUT_MS | press CAPTION ok|yes|no | window TIMEOUT_MS"
                       " | about TIMEOUT_MS\n");
  return 1;
}
