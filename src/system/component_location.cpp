/*
 * Finds where components are installed by reading a per-type XML file in the OEM folder. It also
 * tests for the platform library there, and checks the installer tool by fetching it and comparing
 * its FileDescription version string.
 */
#include "system/component_location.h"

#include <pugixml.hpp>

#include "app/update.h"
#include "os/os.h"
#include "system/qualified_path.h"

namespace {

const std::wstring kSep(1, os::kPathSeparator);

void EndWithSeparator(std::wstring* text) {
  if (text != nullptr && !text->empty() && text->back() != os::kPathSeparator) *text += os::kPathSeparator;
}

}  // namespace

std::wstring OemFolder() { return os::ExpandEnvironment(L"%SYSTEMROOT%" + kSep + L"OEM" + kSep); }

bool ComponentLocation(ComponentType type, std::wstring* location, std::wstring* versionFolder) {
  std::wstring path = OemFolder() + L"ComponentInfo" + kSep + ComponentTypeNames[type];
  // The whole path is lowered, the expanded system root included, so the file is looked up by a
  // lower-case name.
  for (wchar_t& c : path) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  path += L"_info.xml";

  pugi::xml_document document;
  // A missing or unparsable file leaves the outputs unchanged, and the function still returns
  // true.
  if (document.load_file(os::NativePath(path).c_str(), pugi::parse_default, pugi::encoding_auto)) {
    const pugi::xml_node info = document.child(L"ComponentInfo");
    const pugi::xml_node pathElement = info.child(L"Path");
    if (pathElement) {
      *location = pathElement.child_value();
      const pugi::xml_node folder = info.child(L"FolderContainingVersionXML");
      if (versionFolder != nullptr && folder) *versionFolder = folder.child_value();
    }
  }
  // An empty output stays empty instead of becoming a bare separator.
  EndWithSeparator(location);
  EndWithSeparator(versionFolder);
  return true;
}

bool PlatformLibraryPresent() {
  const std::wstring oem = OemFolder();
  if (os::AttributesOf(oem + L"DUVPlatformLib" + L".dll") != os::kInvalidAttributes) return true;
  return os::AttributesOf(oem + L"DUVPlatformLib" + L"d.dll") != os::kInvalidAttributes;
}

bool GetFileVersionString(const std::wstring& file, const std::wstring& key, std::wstring* value) {
  return os::FileVersionString(file, key, value);
}

bool Update::CheckInstallerTool() {
  // Fetched without a signature; the description comparison is exact and case-sensitive.
  if (!FetchFile(kInstallerToolName, nullptr)) return false;
  const CUpdatePath tool(kInstallerToolName);
  std::wstring description;
  return GetFileVersionString(tool.FullPathW, L"FileDescription", &description) &&
         description == kInstallerToolDescription;
}
