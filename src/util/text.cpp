/*
 * Converts between narrow and wide text one unit at a time, with no code-page mapping, and
 * compares texts folding only A-Z.
 */
#include "util/text.h"

std::wstring ToWide(const char* text) {
  return text == nullptr ? std::wstring() : ToWide(std::string(text));
}

std::wstring ToWide(const std::string& text) {
  std::wstring out;
  out.reserve(text.size());
  for (char c : text) {
    // An embedded zero ends the text, so a std::string holding "ab", a zero, then "cd" gives
    // L"ab".
    if (c == '\0') break;
    out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  }
  return out;
}

std::string ToNarrow(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    if (c == L'\0') break;
    // A character above U+00FF empties the result even when earlier ones converted: "a" followed
    // by U+0100 gives "", not "a".
    if (static_cast<unsigned long>(c) > 0xFF) return std::string();
    out.push_back(static_cast<char>(static_cast<unsigned char>(c)));
  }
  return out;
}

namespace {
wchar_t FoldAscii(wchar_t c) {
  return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}
}  // namespace

bool EqualIgnoringAsciiCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}
