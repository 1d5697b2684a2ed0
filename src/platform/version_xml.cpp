// Reading and writing a component's Version.xml.
#include <cstdio>
#include <vector>

#include "build_settings.h"
#include "os/os.h"
#include "platform/version_info.h"
#include "platform/xml_utils.h"

namespace {

constexpr wchar_t kXmlSchemaInstance[] = L"http://www.w3.org/2001/XMLSchema-instance";
// Writing and moving each get up to 4 attempts, with a 100 ms wait before each retry.
constexpr int kWriteAttempts = 4;
constexpr unsigned kRetryWaitMs = 100;

std::wstring ChildText(pugi::xml_node element, const wchar_t* name) {
  std::wstring text;
  return XmlGetChildText(&element, name, text);
}

}  // namespace

// ---- CVersionDate -------------------------------------------------------------------

bool CVersionDate::Read(pugi::xml_node element) {
  if (!element) return false;
  // Cleared first, so a missing Date element leaves an all-zero date.
  Value = SystemTime();
  Text = ChildText(element, L"Date");
  // CVersionData::Read ignores this result, so a record without a date still loads.
  if (Text.empty()) return false;
  return Parse(Text);
}

void CVersionDate::Write(pugi::xml_node element) {
  if (!element) return;
  // The text is rebuilt from Value, so any text read from a file is replaced.
  Format();
  if (!Text.empty()) XmlAppendChildText(&element, L"Date", Text);
}

// ---- CVersionData -------------------------------------------------------------------

bool CVersionData::Read(pugi::xml_node element) {
  if (!element) return false;
  // Only the first VersionData child is read.
  pugi::xml_node data = element.child(L"VersionData");
  if (!data) return false;
  MajorVersion = XmlGetChildInt(&data, L"MajorVersion");
  MinorVersion = XmlGetChildInt(&data, L"MinorVersion");
  // A missing or unparsable date is not an error; it leaves the date all zero.
  Date.Read(data);
  PreRelease = ChildText(data, L"PreRelease");
  // True whenever a VersionData element exists, whatever its contents.
  return true;
}

void CVersionData::Write(pugi::xml_node element) {
  if (!element) return;
  // Appends without removing anything, so writing twice into the same element adds a second
  // VersionData.
  pugi::xml_node data = element.append_child(L"VersionData");
  if (!data) return;
  XmlAppendChildInt(&data, L"MajorVersion", MajorVersion);
  XmlAppendChildInt(&data, L"MinorVersion", MinorVersion);
  Date.Write(data);
  // Written even when empty, as an empty element.
  XmlAppendChildText(&data, L"PreRelease", PreRelease);
}

bool CVersionData::ReadVersionAttribute(pugi::xml_node root) {
  if (!root) return false;
  const std::wstring value = root.attribute(L"version").value();
  if (value.empty()) return false;
  // PreRelease is not refilled from the attribute, so a format version read here never carries a
  // label.
  PreRelease.clear();
  // The buffers are as long as the value itself, so no token can overrun them.
  std::vector<wchar_t> token(value.size() + 1, L'\0');
  std::vector<wchar_t> rest(value.size() + 1, L'\0');
  int major = 0, minor = 0;
  // %ls stops only at whitespace, not at '_'. So "1.05_2014-07-07_rc" gives major 1, minor 5 and
  // the token "2014-07-07_rc", and Parse reads the date from its front.
  const int read = std::swscanf(value.c_str(), L"%d.%02d_%ls_%ls", &major, &minor, token.data(), rest.data());
  if (read >= 3) {
    MajorVersion = major;
    MinorVersion = minor;
    // A bad date is not an error; it only leaves the date all zero.
    Date.Parse(token.data());
    return true;
  }
  MajorVersion = 0;
  MinorVersion = 0;
  return false;
}

void CVersionData::WriteVersionAttribute(pugi::xml_node root) {
  if (!root) return;
  std::wstring text;
  // Building with '_' also stores the text in UnderscoredText, which Save uses for the schema
  // location.
  if (!BuildText(L'_', text) || text.empty()) return;
  pugi::xml_attribute attribute = root.attribute(L"version");
  // An existing attribute is overwritten in place; a new one goes first among the root's
  // attributes.
  if (!attribute) attribute = root.prepend_attribute(L"version");
  attribute.set_value(text.c_str());
}

// ---- CVersionInfo -------------------------------------------------------------------

bool CVersionInfo::ReadIdentity(pugi::xml_node element) {
  if (!element) return false;
  Name = ChildText(element, L"Name");
  // Reset so that a record with no Type element reads as UNKNOWN.
  Type = UNKNOWN;
  // Without a Type element, a Name alone makes the identity acceptable.
  bool acceptable = !Name.empty();
  const std::wstring typeText = ChildText(element, L"Type");
  if (!typeText.empty()) {
    Type = ComponentTypeFromName(typeText);
    // MAP is accepted even without a name. Any other kind needs a name and a known text. For
    // example, Type "foo" with a Name gives TYPE_COUNT and is rejected.
    acceptable = Type == MAP || (!Name.empty() && Type != TYPE_COUNT);
  }
  PartNumber = ChildText(element, L"PartNumber");
  Version = std::make_unique<CVersionData>();
  // The && short-circuits: for an unacceptable identity VersionData is not read, and Version stays
  // all zero.
  return acceptable && Version->Read(element);
}

void CVersionInfo::WriteIdentity(pugi::xml_node element) {
  if (!element) return;
  XmlAppendChildText(&element, L"Name", Name);
  // A type outside the table (left only by a failed load) is written as UNKNOWN.
  const bool known = Type >= 0 && Type < TYPE_COUNT;
  XmlAppendChildText(&element, L"Type", ComponentTypeNames[known ? Type : UNKNOWN]);
  XmlAppendChildText(&element, L"PartNumber", PartNumber);
  // Makes sure every identity is written with a VersionData element.
  if (!Version) Version = std::make_unique<CVersionData>();
  Version->Write(element);
}

bool CVersionInfo::Load() {
  if (FilePath.empty()) return false;
  // Reset before anything can fail, so a failed load reports no prerequisites.
  PrerequisiteCount = 0;
  // Replacing the document frees all earlier nodes, which is why RootNode is nulled right after.
  XmlNewDocument(&Document, pugi::encoding_utf16);
  RootNode = pugi::xml_node();
  if (!XmlLoadFile(FilePath, Document.get())) return false;
  XmlSetDeclaration(Document.get(), L"1.0", pugi::encoding_utf16);

  RootNode = Document->child(L"VersionInfo");
  if (!RootNode) return false;
  FormatVersion = std::make_unique<CVersionData>();
  // The result is ignored: a missing or unreadable attribute leaves the format version at 0.0.
  FormatVersion->ReadVersionAttribute(RootNode);
  if (!ReadIdentity(RootNode)) return false;

  pugi::xml_node prerequisites = RootNode.child(L"PrerequisiteData");
  // PrerequisiteData is required even when it is empty. A missing one fails the load after the
  // identity has already been filled.
  if (!prerequisites) return false;
  for (pugi::xml_node child = prerequisites.first_child(); child; child = child.next_sibling()) {
    // Counts every child node, not only Prerequisite elements.
    ++PrerequisiteCount;
  }
  // With no children, the Prerequisites vector keeps its old entries. Save writes only up to the
  // count, so those entries are not saved.
  if (PrerequisiteCount == 0) return true;

  Prerequisites.clear();
  for (pugi::xml_node child = prerequisites.first_child(); child; child = child.next_sibling()) {
    CVersionInfo entry;
    // A failed entry identity is ignored, so each child yields one entry and the vector's size
    // matches the count.
    entry.ReadIdentity(child);
    // Copies through CVersionInfo's copy constructor, which runs Assign.
    Prerequisites.emplace_back(entry);
  }
  return true;
}

void CVersionInfo::Save() {
  if (FilePath.empty()) return;
  // Starts from an empty document, so the file is rebuilt only from the members.
  XmlNewDocument(&Document, pugi::encoding_utf16);
  RootNode = Document->append_child(L"VersionInfo");
  if (!RootNode) return;

  // Always writes the fixed format version 1.5 (minor printed as "05") with a fixed date, whatever
  // Load read.
  FormatVersion = std::make_unique<CVersionData>(1, 5, "", SystemTime{2014, 7, 0, 7, 0, 0, 0, 0});
  FormatVersion->WriteVersionAttribute(RootNode);
  const std::wstring base = settings::kSchemaBaseUrl;
  RootNode.append_attribute(L"xmlns").set_value((base + L"/xsd/Version").c_str());
  RootNode.append_attribute(L"xmlns:xsi").set_value(kXmlSchemaInstance);
  RootNode.append_attribute(L"xsi:schemaLocation")
      .set_value((L"xmlns " + base + L"/xsd/Version_" + FormatVersion->UnderscoredText + L".xsd").c_str());

  WriteIdentity(RootNode);

  if (PrerequisiteCount > 0) {
    pugi::xml_node list = RootNode.append_child(L"PrerequisiteData");
    // Writes at most as many entries as both the count and the vector allow.
    for (std::int32_t i = 0; i < PrerequisiteCount && static_cast<std::size_t>(i) < Prerequisites.size(); ++i) {
      Prerequisites[static_cast<std::size_t>(i)].WriteIdentity(list.append_child(L"Prerequisite"));
    }
  } else {
    // With no prerequisites, an empty PrerequisiteData element is still written, because Load
    // requires it.
    XmlAppendChildText(&RootNode, L"PrerequisiteData", L"");
  }
  WriteDocument();
}

void CVersionInfo::WriteDocument() {
  // Without a path there is no record to replace (and no ".new" file to make).
  if (!Document || FilePath.empty()) return;
  // The new text goes to a sibling file first and then replaces the old file in one
  // move, so a failed write never leaves the component without a readable record. A
  // read-only or locked Version.xml cannot be replaced and keeps its content.
  const std::wstring fresh = FilePath + L".new";
  bool written = false;
  for (int attempt = 1; attempt <= kWriteAttempts && !written; ++attempt) {
    if (attempt > 1) os::TimedWait(kRetryWaitMs);
    written = XmlSaveFile(fresh, Document.get(), pugi::encoding_auto);
  }
  bool replaced = false;
  // The move is tried only when writing the ".new" file succeeded.
  for (int attempt = 1; attempt <= kWriteAttempts && written && !replaced; ++attempt) {
    if (attempt > 1) os::TimedWait(kRetryWaitMs);
    replaced = os::MoveFileOver(fresh, FilePath);
  }
  // Removes the leftover ".new" file, whether writing it or moving it failed.
  if (!replaced) os::RemoveFile(fresh);
}
