// The process-wide window state shared by the entry point and the UI functions.
#pragma once

#include <windows.h>

namespace os::win32 {

extern DWORD UiThreadId;
extern HINSTANCE Instance;
extern HWND MainWindow;
extern HWND LogWindow;
extern HACCEL Accelerators;

}  // namespace os::win32
