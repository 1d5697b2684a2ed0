// The publisher's tool is a console program: the update code it shares with the updater
// writes no log and asks nothing here.
#include "os/ui.h"

namespace os {

void AppendLog(const std::wstring&) {}
void PumpMessages() {}
Answer ShowMessage(const std::wstring&, const std::wstring&, Buttons buttons) {
  return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
}
void ShowMessageDefaultCaption(const std::wstring&) {}
bool CancelRequestedByUser() { return false; }

}  // namespace os
