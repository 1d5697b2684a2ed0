#include "unit/support/recording_ui.h"

RecordingUi& TestUi() {
  static RecordingUi ui;
  return ui;
}

namespace os {

void AppendLog(const std::wstring& text) { TestUi().log += text; }

void PumpMessages() { ++TestUi().pumps; }

Answer ShowMessage(const std::wstring& text, const std::wstring& caption, Buttons buttons) {
  RecordingUi& ui = TestUi();
  ui.messages.push_back({text, caption, buttons});
  if (buttons == Buttons::Ok) return Answer::Ok;
  if (ui.answers.empty()) return Answer::No;
  const Answer answer = ui.answers.front();
  ui.answers.pop_front();
  return answer;
}

}  // namespace os
