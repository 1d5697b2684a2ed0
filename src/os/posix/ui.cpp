// The console user interface: the log goes to standard output, a message box prints
// its caption and text and reads the answer from standard input.
#include <cstdio>
#include <iostream>
#include <string>

#include "os/ui.h"
#include "util/text.h"

namespace os {

namespace {

// Console text is UTF-8.
std::string Utf8(const std::wstring& text) {
  std::string out;
  for (wchar_t wc : text) {
    auto c = static_cast<unsigned long>(wc);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace

void AppendLog(const std::wstring& text) {
  std::string line = Utf8(text);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// The console has no window messages to handle.
void PumpMessages() {}

Answer ShowMessage(const std::wstring& text, const std::wstring& caption, Buttons buttons) {
  std::printf("\n[%s] %s\n", Utf8(caption).c_str(), Utf8(text).c_str());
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
