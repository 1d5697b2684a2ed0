// A user interface for unit tests: records the log and every message box, and answers
// message boxes from a script.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "os/ui.h"

struct ShownMessage {
  std::wstring text;
  std::wstring caption;
  os::Buttons buttons;
};

struct RecordingUi {
  std::wstring log;
  std::vector<ShownMessage> messages;
  // Answers for Yes/No boxes, taken in order; No when the script is empty.
  std::deque<os::Answer> answers;
  int pumps = 0;
  // What CancelRequestedByUser answers.
  bool cancelled = false;
  // Hooks for tests that follow a wait loop: called by each PumpMessages with the count
  // so far, and by each CancelRequestedByUser before it answers (a download's worker
  // thread asks it as well).
  std::function<void(int pumps)> onPump;
  std::function<void()> onCancelCheck;

  void Reset() { *this = RecordingUi(); }
};

// The one recording interface of the test program.
RecordingUi& TestUi();
