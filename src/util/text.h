// Conversions between wide text and narrow text at library boundaries. They copy as the
// C runtime does in its default "C" locale on Windows: a byte becomes the character of
// the same value, and a character up to U+00FF becomes the byte of the same value.
#pragma once

#include <string>

// Narrow to wide; a null text gives the empty text.
std::wstring ToWide(const char* text);
std::wstring ToWide(const std::string& text);

// Wide to narrow, up to the first zero character. A character above U+00FF makes the
// whole conversion fail: the result is then empty.
std::string ToNarrow(const std::wstring& text);

// Compares two texts as the C runtime's case-insensitive comparison does in the default
// locale: A-Z equal a-z, every other character must be equal, both must end together.
bool EqualIgnoringAsciiCase(const std::wstring& a, const std::wstring& b);
