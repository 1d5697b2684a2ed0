/*
 * Replaces the os user-interface functions with versions that record into the single RecordingUi
 * that TestUi returns. Tests reset it before use, and the hooks let a test act in the middle of a
 * wait loop.
 */
#include "unit/support/recording_ui.h"

#include <cstdio>

// A function-local static is built on first use and shared by every test in the process. Only
// Reset clears it.
RecordingUi& TestUi() {
  static RecordingUi ui;
  return ui;
}

namespace os {

void AppendLog(const std::wstring& text) { TestUi().log += text; }

void PumpMessages() {
  RecordingUi& ui = TestUi();
  ++ui.pumps;
  if (ui.onPump) ui.onPump(ui.pumps);
}

Answer ShowMessage(const std::wstring& text, const std::wstring& caption, Buttons buttons) {
  RecordingUi& ui = TestUi();
  ui.messages.push_back({text, caption, buttons});
  // OK boxes answer Ok without using up a scripted answer. Yes/No boxes take the next answer, or
  // No when none is left.
  if (buttons == Buttons::Ok) return Answer::Ok;
  if (ui.answers.empty()) return Answer::No;
  const Answer answer = ui.answers.front();
  ui.answers.pop_front();
  return answer;
}

bool CancelRequestedByUser() {
  // The hook runs before the flag is read, so it can set cancelled for this very check.
  if (TestUi().onCancelCheck) TestUi().onCancelCheck();
  return TestUi().cancelled;
}

void ShowMessageDefaultCaption(const std::wstring& text) {
  TestUi().messages.push_back({text, L"(default caption)", Buttons::Ok});
  // Also on stderr, for tests whose process ends right after the message.
  std::fprintf(stderr, "[(default caption)] %s\n", std::string(text.begin(), text.end()).c_str());
}

}  // namespace os
