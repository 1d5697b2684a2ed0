/*
 * Reads the per-type index files fetched into the temporary folder and follows, for each installed
 * component, the chain of updates from its installed version onward. FetchIndexes fetches and
 * parses every index first. CheckAllComponents then finds each component's Version.xml, either in
 * one version folder or in each subfolder of a type's location, and hands it to CheckComponent.
 * CheckComponent matches the component's id in its type's index and walks that entry's version
 * links, either only counting them or fetching each package and adding it to FetchedPackages,
 * which WriteUpdateInfo later lists.
 */
#include "updates/index_chains.h"

#include "app/update.h"
#include "os/os.h"
#include "system/component_location.h"
#include "system/qualified_path.h"
#include "util/directory_iterator.h"

namespace {

// Size in wide characters of the buffers the version record fills.
constexpr int kTextBuffer = 261;

// Loads an index from the temporary folder; its `updates` element, or no node.
pugi::xml_node LoadIndex(ComponentType type, pugi::xml_document* document) {
  const CUpdatePath path(IndexFileName(type));
  if (!document->load_file(os::NativePath(path.FullPathW).c_str(), pugi::parse_default, pugi::encoding_auto)) {
    return pugi::xml_node();
  }
  return document->child(L"updates");
}

std::wstring Text(pugi::xml_node node, const wchar_t* child) { return node.child(child).child_value(); }

}  // namespace

std::wstring IndexFileName(ComponentType type) {
  // A table text such as "Voice" gives "voice.xml"; only A-Z are changed.
  std::wstring name = std::wstring(ComponentTypeNames[type]) + L".xml";
  for (wchar_t& c : name) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return name;
}

std::wstring VersionKey(CVersionInfo& record) {
  wchar_t buffer[kTextBuffer] = {};
  // No version text, or one without a space, gives the empty key, which matches only an empty from
  // element.
  if (record.GetVersionString(buffer, kTextBuffer) <= 0) return std::wstring();
  const std::wstring text = buffer;
  const std::size_t first = text.find(L' ');
  if (first == std::wstring::npos) return std::wstring();
  const std::wstring a = text.substr(0, first);
  const std::wstring rest = text.substr(first + 1);
  const std::size_t second = rest.find(L' ');
  const std::wstring b = rest.substr(0, second);
  std::wstring key = a + L' ';
  // The second and third space-separated parts swap: "A B C" gives "A C B", "A B" stays "A B", and
  // with more spaces everything after the second moves in front of B.
  if (second != std::wstring::npos) key += rest.substr(second + 1) + L' ';
  return key + b;
}

pugi::xml_node NextVersionEntry(pugi::xml_node node) {
  for (pugi::xml_node sibling = node.next_sibling(); sibling; sibling = sibling.next_sibling()) {
    if (sibling.type() == pugi::node_element && std::wstring(sibling.name()) == L"version") return sibling;
  }
  return pugi::xml_node();
}

bool Update::FetchIndexes() {
  if (!CheckInstallerTool()) return false;
  for (int type = SOFTWARE; type < UNKNOWN; ++type) {
    const auto kind = static_cast<ComponentType>(type);
    bool ok = FetchFile(IndexFileName(kind), nullptr);
    if (ok) {
      pugi::xml_document document;
      // Fetching is not enough: the file must also parse and hold an updates element.
      ok = static_cast<bool>(LoadIndex(kind, &document));
    }
    // A missing or unreadable PLATFORM or VOICE index is tolerated; any other one stops the whole
    // check.
    if (!ok && kind != PLATFORM && kind != VOICE) return false;
  }
  return true;
}

bool Update::CheckComponent(const std::wstring& versionFile, const std::wstring& componentId,
                            std::int32_t* count, bool countOnly) {
  std::int32_t n = 0;
  bool failed = false;
  bool found = false;

  CVersionInfo record(versionFile, componentId);
  // A component whose version record does not load counts as having no updates, not as a failure.
  if (!record.Load()) {
    *count = 0;
    return true;
  }
  std::wstring key = VersionKey(record);
  std::wstring identifier = componentId;
  // Without an id from the caller, the record's own name is matched against the index ids.
  if (identifier.empty()) {
    wchar_t name[kTextBuffer] = {};
    record.GetName(name, kTextBuffer);
    identifier = name;
  }

  pugi::xml_document document;
  const pugi::xml_node updates = record.Type >= 0 && record.Type < UNKNOWN
                                     ? LoadIndex(record.Type, &document)
                                     : pugi::xml_node();  // the UNKNOWN index is never fetched
  // An index that is missing, unparsable or empty also means no updates.
  if (!updates || !updates.first_child()) {
    *count = 0;
    return true;
  }

  // Only the first entry with the matching id is used; found ends the outer loop after it.
  for (pugi::xml_node entry = updates.first_child(); entry && !found; entry = entry.next_sibling()) {
    const pugi::xml_node id = entry.child(L"id");
    if (!id || identifier != id.child_value()) continue;
    found = true;
    // The chain only moves forward: after a link matches, the search for the next from resumes
    // after that link. With key K1 and links K1->K2 then K2->K3, n is 2; with the links in the
    // other order only K1->K2 counts.
    for (pugi::xml_node link = NextVersionEntry(id); link && !failed; link = NextVersionEntry(link)) {
      const pugi::xml_node from = link.child(L"from");
      if (!from || key != from.child_value()) continue;
      const pugi::xml_node update = link.child(L"update");
      const std::wstring file = Text(update, L"file");
      const std::wstring signature = Text(update, L"signature");
      if (countOnly) {
        ++n;
        // Counting only moves the key to the link's to, fetching nothing.
        key = Text(link, L"to");
      } else if (FetchFile(file, signature.c_str())) {
        ++n;
        key = Text(link, L"to");
        FetchedPackages.push_back(file);
        // Set from the last EYEGAZE package fetched; packages of other types leave it as it is.
        if (record.Type == EYEGAZE) NeedsDriveRemoval = !os::IsWindows8OrLater() && !IsNetworkSource();
      } else {
        // One failed fetch ends the walk; packages already fetched stay in FetchedPackages, but
        // the count reported is 0.
        failed = true;
      }
    }
  }
  *count = failed ? 0 : n;
  return !failed;
}

bool Update::CheckAllComponents(std::int32_t* total, bool countOnly) {
  std::int32_t sum = 0;
  for (int type = SOFTWARE; type < TYPE_COUNT; ++type) {
    std::wstring folder, versionFolder;
    ComponentLocation(static_cast<ComponentType>(type), &folder, &versionFolder);
    std::int32_t n = 0;
    // A version folder holds one Version.xml for the whole type, checked with no id so the
    // record's name is used.
    if (!versionFolder.empty()) {
      if (!CheckComponent(versionFolder + L"Version.xml", std::wstring(), &n, countOnly)) return false;
      sum += n;
      continue;
    }
    // A type without a location has nothing installed: no listing at all.
    if (folder.empty()) continue;
    // Otherwise each subfolder of the location is a component whose folder name is its id.
    DirectoryIterator it(DirectoryIterator::Directories, folder + L"*.*");
    for (bool more = it.Positioned(); more; more = it.Next()) {
      if (it.IsDotDirectory()) continue;
      const std::wstring name = it.Current.name;
      if (!CheckComponent(folder + name + os::kPathSeparator + L"Version.xml", name, &n, countOnly)) {
        it.Close();
        // The first failure returns at once; total is then left untouched and later types are not
        // checked.
        return false;
      }
      sum += n;
    }
    it.Close();
  }
  // total may be null when only success matters.
  if (total != nullptr) *total = sum;
  return true;
}
