#include "util/text.h"

std::string ToLatin1(const std::wstring& text, bool* ok) {
  std::string out;
  out.reserve(text.size());
  bool fits = true;
  for (wchar_t c : text) {
    if (static_cast<unsigned long>(c) > 0xFF) {
      fits = false;
      out.push_back('?');
    } else {
      out.push_back(static_cast<char>(static_cast<unsigned char>(c)));
    }
  }
  if (ok != nullptr) *ok = fits;
  return out;
}

std::wstring FromLatin1(const std::string& text) {
  std::wstring out;
  out.reserve(text.size());
  for (char c : text) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return out;
}
