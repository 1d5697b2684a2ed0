// Where the device's components are installed, as its OEM folder describes it, whether
// this is a real device, and the installer tool's identity check.
#pragma once

#include <string>

#include "platform/component_type.h"

// "%SYSTEMROOT%\OEM\" expanded; it ends with the separator.
std::wstring OemFolder();

// Reads OEM\ComponentInfo\<type>_info.xml: `location` gets the text of ComponentInfo/Path
// and, when asked for, `versionFolder` the text of ComponentInfo/FolderContainingVersionXML
// (only when Path is there). A non-empty output ends with the separator. Always true.
bool ComponentLocation(ComponentType type, std::wstring* location, std::wstring* versionFolder = nullptr);

// True when the platform library (release or debug build) lies in the OEM folder.
bool PlatformLibraryPresent();

// The string `key` of a file's version resource (string table 040904b0).
bool GetFileVersionString(const std::wstring& file, const std::wstring& key, std::wstring* value);

// The FileDescription the installer tool must carry.
inline constexpr wchar_t kInstallerToolDescription[] = L"Bremlix Update Tool";
inline constexpr wchar_t kInstallerToolName[] = L"BXUpdateTool.exe";
