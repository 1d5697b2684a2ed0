// Reads a string of the version resource of a Windows executable (a PE image) as the
// Windows version API finds it: the VS_VERSION_INFO resource (type 16, id 1, its first
// language), then StringFileInfo, the string table 040904b0 and the key, each name
// compared without regard to the case of A-Z.
#pragma once

#include <string>
#include <string_view>

// `image` holds the file's bytes (a mapped file or a copy in memory). False when any part
// is missing or malformed.
bool PeVersionString(std::string_view image, const std::wstring& key, std::wstring* value);
