// Conversions between wide text and narrow text at library and system boundaries.
#pragma once

#include <string>

// Latin-1 byte mapping, as the C runtime's default "C" locale converts on Windows:
// each character below 256 becomes the byte of the same value; `ok` turns false when a
// character does not fit (it is then written as '?').
std::string ToLatin1(const std::wstring& text, bool* ok = nullptr);
std::wstring FromLatin1(const std::string& text);
