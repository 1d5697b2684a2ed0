// Text as the Linux host's file names and terminal use it: UTF-8.
#pragma once

#include <string>

namespace os::posix {

std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& text);

}  // namespace os::posix
