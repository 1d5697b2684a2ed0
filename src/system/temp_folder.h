// The temporary folder, where every fetched or written file lives.
#pragma once

#include <string>

// Full path of `name` in the temporary folder.
std::wstring TempFolderFile(const std::wstring& name);
