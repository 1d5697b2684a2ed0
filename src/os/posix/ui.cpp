// The console user interface: the log goes to standard output, a message box prints
// its caption and text and reads the answer from standard input.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include "os/ui.h"
#include "os/posix/native_text.h"

namespace os {

using posix::ToUtf8;

void AppendLog(const std::wstring& text) {
  std::string line = ToUtf8(text);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// The console has no window messages to handle.
void PumpMessages() {}

Answer ShowMessage(const std::wstring& text, const std::wstring& caption, Buttons buttons) {
  std::printf("\n[%s] %s\n", ToUtf8(caption).c_str(), ToUtf8(text).c_str());
  if (buttons == Buttons::Ok) {
    std::printf("[OK] ");
  } else {
    std::printf("[yes/no] ");
  }
  std::fflush(stdout);
  std::string answer;
  const bool got = static_cast<bool>(std::getline(std::cin, answer));
  if (!got) std::printf("\n");
  std::fflush(stdout);
  if (buttons == Buttons::Ok) return Answer::Ok;
  // Only an explicit yes goes on; anything else, and the end of input, is No.
  if (got && (answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes" || answer == "YES"))
    return Answer::Yes;
  return Answer::No;
}

}  // namespace os

namespace os {

namespace {
// Set by the signal handler, read by the UI thread and the transfer thread: a lock-free
// atomic is safe in both places.
std::atomic<bool> Interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");
extern "C" void OnInterrupt(int) { Interrupted.store(true, std::memory_order_relaxed); }
// Ctrl+C asks the run to stop rather than killing the process mid-write.
const bool InterruptHandled = std::signal(SIGINT, OnInterrupt) != SIG_ERR;
}  // namespace

bool CancelRequestedByUser() { return InterruptHandled && Interrupted.load(std::memory_order_relaxed); }

void ShowMessageDefaultCaption(const std::wstring& text) {
  ShowMessage(text, L"Error", Buttons::Ok);
}

}  // namespace os
