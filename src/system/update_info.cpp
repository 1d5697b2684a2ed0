// The hand-off file UpdateInfo.xml: target hardware, install locations, fetched packages.
#include <pugixml.hpp>

#include "app/update.h"
#include "build_settings.h"
#include "os/os.h"
#include "system/component_location.h"
#include "system/qualified_path.h"
#include "platform/xml_utils.h"

// Builds the whole document in memory and touches the disk only at the end, so a failure while
// building leaves any earlier file in place.
bool Update::WriteUpdateInfo() {
  const std::wstring path = CUpdatePath(L"UpdateInfo.xml").FullPathW;
  if (path.empty()) return false;

  pugi::xml_document document;
  document.reset();
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute(L"version").set_value(L"1.0");
  // The declaration names utf-16 to match the UTF-16 little-endian encoding with byte-order mark
  // that the write below uses.
  declaration.append_attribute(L"encoding").set_value(L"utf-16");
  pugi::xml_node root = document.append_child(L"UpdateInfo");
  if (!root) return false;
  root.append_attribute(L"xmlns:xsi").set_value(L"http://www.w3.org/2001/XMLSchema-instance");
  root.append_attribute(L"xsi:noNamespaceSchemaLocation")
      .set_value((std::wstring(L"http://") + settings::kUpdateInfoSchemaHost + L"/xsd/UpdateInfo.xsd").c_str());

  root.append_child(L"IsTargetHardware").text().set(PlatformLibraryPresent() ? L"true" : L"false");

  if (pugi::xml_node locations = root.append_child(L"LocationInfo")) {
    // Every type before UNKNOWN gets its element even when it has no location; only the Path child
    // is left out then.
    for (int type = SOFTWARE; type < UNKNOWN; ++type) {
      pugi::xml_node element = locations.append_child(ComponentTypeNames[type]);
      if (!element) continue;
      std::wstring location;
      ComponentLocation(static_cast<ComponentType>(type), &location);
      if (location.empty()) continue;
      // A location without a final separator gets one added, so every written Path ends in a
      // separator.
      if (location.back() != os::kPathSeparator) location += os::kPathSeparator;
      element.append_child(L"Path").text().set(location.c_str());
    }
  }

  if (pugi::xml_node list = root.append_child(L"UpdateList")) {
    for (const std::wstring& package : FetchedPackages) {
      // Only the file name is listed: "dir/a.zip" and "dir\a.zip" both give "a.zip", and a name
      // with no separator stays whole.
      const std::size_t cut = package.find_last_of(L"/\\");
      const std::wstring name = cut == std::wstring::npos ? package : package.substr(cut + 1);
      list.append_child(L"Update").text().set(name.c_str());
    }
  }

  // The old file goes first, so the new one never carries anything of it.
  os::RemoveFile(path);
  return XmlWriteFile(path, document, pugi::format_indent | pugi::format_write_bom, pugi::encoding_utf16_le);
}
