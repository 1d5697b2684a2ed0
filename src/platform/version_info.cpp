// The version record model: dates, version texts, accessors and copying.
#include "platform/version_info.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "util/text.h"

namespace {

// The caller-buffer rule shared by the text accessors.
int CopyOut(const std::wstring& text, wchar_t* buffer, int capacity) {
  // An empty text yields 0 and leaves the buffer untouched, not even terminated.
  if (text.empty()) return 0;
  // For example, "abc" needs 4 characters, the last one for the terminator.
  const int needed = static_cast<int>(text.size()) + 1;
  // When the buffer is too small, nothing is copied but the size is still returned. A caller can
  // pass null first to learn the size and then call again.
  if (buffer != nullptr && capacity >= needed) {
    // Copies the terminator as well.
    std::wmemcpy(buffer, text.c_str(), static_cast<std::size_t>(needed));
  }
  return needed;
}

}  // namespace

// ---- CVersionDate -------------------------------------------------------------------

bool CVersionDate::Format() {
  // 32 characters is enough: three 16-bit values with two dashes take at most 17 characters.
  wchar_t text[32];
  // For example, year 2014, month 7, day 7 gives "2014-07-07". An all-zero date still formats as
  // "0000-00-00".
  std::swprintf(text, 32, L"%04u-%02u-%02u", static_cast<unsigned>(Value.wYear),
                static_cast<unsigned>(Value.wMonth), static_cast<unsigned>(Value.wDay));
  Text = text;
  return !Text.empty();
}

bool CVersionDate::Parse(const std::wstring& text) {
  // The whole structure is reset first, so fields other than year, month and day end up zero even
  // when parsing succeeds.
  Value = SystemTime();
  if (text.empty()) return false;
  int year = 0, month = 0, day = 0;
  // Single digits are accepted ("2014-7-7"), text after the day is ignored, and no field is
  // range-checked.
  if (std::swscanf(text.c_str(), L"%04d-%02d-%02d", &year, &month, &day) == 3) {
    Value.wYear = static_cast<std::uint16_t>(year);
    Value.wMonth = static_cast<std::uint16_t>(month);
    Value.wDay = static_cast<std::uint16_t>(day);
    return true;
  }
  Value.wYear = Value.wMonth = Value.wDay = 0;
  return false;
}

// ---- CVersionData -------------------------------------------------------------------

CVersionData::CVersionData(std::int32_t major, std::int32_t minor, const char* preRelease,
                           const SystemTime& date)
    : MajorVersion(major), MinorVersion(minor), PreRelease(ToWide(preRelease)) {
  // Only Value is set here. Date.Text stays empty until Format runs, which BuildText does.
  Date.Value = date;
}

CVersionData::CVersionData(const CVersionData& other)
    : MajorVersion(other.MajorVersion),
      MinorVersion(other.MinorVersion),
      PreRelease(other.PreRelease),
      SpacedText(other.SpacedText),
      UnderscoredText(other.UnderscoredText) {
  Date.Value = other.Date.Value;
}

bool CVersionData::BuildText(wchar_t separator, std::wstring& text) {
  text.clear();
  // Format refreshes Date.Text from Value, so the text always reflects the current date fields.
  Date.Format();
  wchar_t numbers[40];
  // For example, major 1, minor 5, no label and separator '_' give "1.05_" followed by the date.
  std::swprintf(numbers, 40, L"%d.%02d", static_cast<int>(MajorVersion), static_cast<int>(MinorVersion));
  text = numbers;
  text += separator;
  text += Date.Text;
  if (!PreRelease.empty()) {
    text += separator;
    text += PreRelease;
  }
  // Only texts built with a space or an underscore are cached. Any other separator just fills
  // `text`.
  if (separator == L' ') SpacedText = text;
  if (separator == L'_') UnderscoredText = text;
  return !text.empty();
}

int CVersionData::GetPreRelease(wchar_t* buffer, int capacity) const {
  return CopyOut(PreRelease, buffer, capacity);
}

// ---- CVersionInfo -------------------------------------------------------------------

CVersionInfo::CVersionInfo(const std::wstring& filePath) : FilePath(filePath) {}

CVersionInfo::CVersionInfo(const std::wstring& filePath, const std::wstring& name)
    : FilePath(filePath), Name(name) {}

CVersionInfo::CVersionInfo(const CVersionInfo& source) { Assign(source); }

int CVersionInfo::GetName(wchar_t* buffer, int capacity) const { return CopyOut(Name, buffer, capacity); }

int CVersionInfo::GetVersionString(wchar_t* buffer, int capacity) {
  // A record without a version returns 0, as an empty text does.
  if (!Version) return 0;
  std::wstring text;
  // Building the text also refreshes Version->SpacedText, which is why this accessor is not const.
  Version->BuildText(L' ', text);
  return CopyOut(text, buffer, capacity);
}

void CVersionInfo::Assign(const CVersionInfo& source) {
  // Assigning a record to itself keeps it as it is.
  if (&source == this) return;
  // The old document goes first, so the copy never refers to nodes of a document it no longer
  // owns.
  Document.reset();
  Version.reset();
  FormatVersion.reset();
  // ClearMembers also nulls RootNode. The lines below then take over the source's identity.
  ClearMembers();
  Type = source.Type;
  FilePath = source.FilePath;
  Name = source.Name;
  PartNumber = source.PartNumber;
  // Deep copies through CVersionData's copy constructor, so each copied date text starts empty.
  if (source.Version) Version = std::make_unique<CVersionData>(*source.Version);
  if (source.FormatVersion) FormatVersion = std::make_unique<CVersionData>(*source.FormatVersion);
  // The count is copied as stored, not recomputed from the vector's size.
  PrerequisiteCount = source.PrerequisiteCount;
  // Existing entries are reassigned in place, extras are trimmed and missing ones are copy-built.
  // For example, 3 here and 5 in the source: reassign 3, append 2.
  const std::size_t common = std::min(Prerequisites.size(), source.Prerequisites.size());
  for (std::size_t i = 0; i < common; ++i) Prerequisites[i].Assign(source.Prerequisites[i]);
  while (Prerequisites.size() > common) Prerequisites.pop_back();
  for (std::size_t i = common; i < source.Prerequisites.size(); ++i) {
    Prerequisites.emplace_back(source.Prerequisites[i]);
  }
}

void CVersionInfo::ClearMembers() {
  PrerequisiteCount = 0;
  Type = UNKNOWN;
  Version.reset();
  FormatVersion.reset();
  Document.reset();
  // Nulls the handle so it cannot point into the document that was just freed.
  RootNode = pugi::xml_node();
}
