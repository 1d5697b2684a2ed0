/*
 * Converts between wide strings and UTF-8, one code point per wchar_t. ToUtf8 encodes each value
 * in one to four bytes. FromUtf8 decodes well-formed sequences and keeps any byte that does not
 * start one as a wide character of the same value, so decoding never fails.
 */
#include "os/posix/native_text.h"

namespace os::posix {

std::string ToUtf8(const std::wstring& text) {
  std::string out;
  for (wchar_t wc : text) {
    auto c = static_cast<unsigned long>(wc);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      // Two bytes for U+0080 to U+07FF: U+00E9 gives 0xC0|0x03 = 0xC3, then 0x80|0x29 = 0xA9.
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

std::wstring FromUtf8(const std::string& text) {
  std::wstring out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the count of continuation bytes: 110xxxxx one, 1110xxxx two,
    // 11110xxx three; any other byte above 0x7F gets -1.
    int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
      out.push_back(static_cast<wchar_t>(b));  // not UTF-8: keep the byte's value
      ++i;
      continue;
    }
    // 0x3F >> extra keeps the lead byte's payload bits (0x1F, 0x0F or 0x07), so 0xC3 0xA9 yields
    // (0x03 << 6) | 0x29 = 0xE9.
    unsigned long c = extra == 0 ? b : b & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto n = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((n & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (n & 0x3F);
    }
    // On a bad continuation byte only the lead byte is kept as is; the byte after it is examined
    // again as a possible lead.
    if (!ok) {
      out.push_back(static_cast<wchar_t>(b));
      ++i;
      continue;
    }
    out.push_back(static_cast<wchar_t>(c));
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

}  // namespace os::posix
