/*
 * Builds the full path of a file inside the temporary folder.
 */
#include "system/temp_folder.h"

#include "os/os.h"

std::wstring TempFolderFile(const std::wstring& name) {
  return os::TempPath() + os::kPathSeparator + L"DUV_Talvex_Software_Updates" + os::kPathSeparator + name;
}
