// The progress log and message boxes of the main window.
#include <windows.h>

#include "os/ui.h"
#include "os/win32/window.h"

namespace os {

using namespace win32;

void AppendLog(const std::wstring& text) {
  // With no log window (a null handle), the text is dropped without any message being sent.
  if (LogWindow == nullptr) return;
  // EM_REPLACESEL puts the text in place of the edit control's current selection, which is the
  // caret position when nothing is selected.
  SendMessageW(LogWindow, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void PumpMessages() {
  // Only the thread whose ID is UiThreadId pumps messages. Calls from any other thread return at
  // once.
  if (GetCurrentThreadId() != UiThreadId) return;
  MSG message;
  // The PM_NOREMOVE peek makes sure a message is waiting before GetMessageW, so the call does not
  // sit waiting on an empty queue.
  if (!PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) return;
  if (GetMessageW(&message, nullptr, 0, 0) <= 0) return;  // a quit message is dropped
  // A keystroke that matches an entry in Accelerators is handled here and is not dispatched a
  // second time.
  if (TranslateAcceleratorW(MainWindow, Accelerators, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

Answer ShowMessage(const std::wstring& text, const std::wstring& caption, Buttons buttons) {
  const UINT type = buttons == Buttons::YesNo ? MB_YESNO : MB_OK;
  switch (MessageBoxW(MainWindow, text.c_str(), caption.c_str(), type)) {
    case IDYES:
      return Answer::Yes;
    case IDNO:
      return Answer::No;
    default:
      // IDOK and any other result, such as 0 from a failed call, map to No for a Yes/No box and to
      // Ok for an OK box.
      return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
  }
}

}  // namespace os

namespace os {

// Always false, so no cancellation by the user is ever reported.
bool CancelRequestedByUser() { return false; }

void ShowMessageDefaultCaption(const std::wstring& text) {
  // A null caption makes MessageBoxW use its default title.
  MessageBoxW(win32::MainWindow, text.c_str(), nullptr, MB_OK);
}

}  // namespace os
