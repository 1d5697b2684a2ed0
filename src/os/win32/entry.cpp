// Entry point of the Windows program: the main window, its log control, then the flow.
#include <windows.h>

#include "app/resources/resource.h"
#include "app/update.h"
#include "os/win32/window.h"

namespace os::win32 {
// Handles shared at namespace scope, each filled in by wWinMain or CreateLogWindow; LogWindow
// stays null if the control cannot be made.
DWORD UiThreadId = 0;
HINSTANCE Instance = nullptr;
HWND MainWindow = nullptr;
HWND LogWindow = nullptr;
HACCEL Accelerators = nullptr;
}  // namespace os::win32

using namespace os::win32;

namespace {

constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 512;
constexpr wchar_t kWindowClass[] = L"DUV_Talvex_Update_Checker_Class";

// The window title from the string table; LoadStringW cuts a longer title to 99 characters plus
// the terminator.
wchar_t Title[100];
// Created once and kept until the process ends.
HFONT LogFont = nullptr;

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      // TRUE lets the dialog manager put the focus on its default control.
      return TRUE;
    case WM_COMMAND:
      // OK and Cancel, which the Escape key and the close box also send, end the dialog with that
      // command as its result.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      break;
  }
  return FALSE;
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDM_ABOUT:
          // Modal: the about box runs its own message loop, owned by the main window, until it is
          // closed.
          DialogBoxParamW(Instance, MAKEINTRESOURCEW(IDD_ABOUTBOX), MainWindow, AboutDialogProc, 0);
          return 0;
        case IDM_EXIT:
          DestroyWindow(window);
          return 0;
      }
      break;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // Beginning and ending the paint validates the region; without it Windows would keep sending
      // WM_PAINT.
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_DESTROY:
      // Posts WM_QUIT so the thread's message loop can end.
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterMainWindowClass(HINSTANCE instance) {
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.cbClsExtra = 0;
  windowClass.cbWndExtra = 0;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_TALVEX));
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  // A system color index plus one, as the class structure requires, stands for the brush of the
  // window color.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszMenuName = MAKEINTRESOURCEW(IDC_TALVEX);
  windowClass.lpszClassName = kWindowClass;
  windowClass.hIconSm = LoadIconW(instance, MAKEINTRESOURCEW(IDI_SMALL));
  RegisterClassExW(&windowClass);  // a failure shows up when the window is created
}

void CreateLogWindow() {
  RECT client;
  GetClientRect(MainWindow, &client);
  // WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE |
  // ES_AUTOVSCROLL | ES_READONLY | ES_WANTRETURN == 0x50A11844
  constexpr DWORD kLogStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP |
                              ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | ES_WANTRETURN;
  static_assert(kLogStyle == 0x50A11844, "log control style");
  // The control fills the main window's client area as it is at creation; the main window has no
  // sizing border, so that size holds.
  LogWindow = CreateWindowExW(0, L"EDIT", nullptr, kLogStyle, 0, 0, client.right - client.left,
                              client.bottom - client.top, MainWindow, nullptr, Instance, nullptr);
  if (LogWindow == nullptr) return;
  // The default limit (about 32K characters) would silently stop a long run's log
  // from growing; 0 raises it to the maximum.
  SendMessageW(LogWindow, EM_SETLIMITTEXT, 0, 0);

  LOGFONTW font = {};
  // A positive height asks for a character cell 20 logical units high.
  font.lfHeight = 20;
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(font.lfFaceName, L"Calibri", LF_FACESIZE);
  LogFont = CreateFontIndirectW(&font);
  SendMessageW(LogWindow, WM_SETFONT, reinterpret_cast<WPARAM>(LogFont), TRUE);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int showCommand) {
  UiThreadId = GetCurrentThreadId();
  LoadStringW(instance, IDS_APP_TITLE, Title, 100);
  RegisterMainWindowClass(instance);

  // Instance must be set before the windows are created, because CreateLogWindow and the about box
  // use it.
  Instance = instance;
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  // Centered on the primary screen: at 1920 by 1080 the top left corner is at (560, 284).
  MainWindow = CreateWindowExW(0, kWindowClass, Title, WS_POPUP | WS_CAPTION,
                               (screenWidth - kWindowWidth) / 2, (screenHeight - kWindowHeight) / 2,
                               kWindowWidth, kWindowHeight, nullptr, nullptr, instance, nullptr);
  // Without a main window the program ends with 0, as a failed MainFlow does.
  if (MainWindow == nullptr) return 0;

  ShowWindow(MainWindow, showCommand);
  UpdateWindow(MainWindow);
  CreateLogWindow();
  Accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDC_TALVEX));

  // The flow runs on this thread once the window and its log exist; its success becomes exit code
  // 1, its failure 0.
  return MainFlow() ? 1 : 0;
}
