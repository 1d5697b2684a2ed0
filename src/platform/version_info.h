// A component's version record: its identity, its version and the components it
// requires, as read from and written to its Version.xml.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "platform/component_type.h"

// The calendar fields of a date, laid out as the Windows SYSTEMTIME structure.
struct SystemTime {
  std::uint16_t wYear = 0;
  std::uint16_t wMonth = 0;
  std::uint16_t wDayOfWeek = 0;
  std::uint16_t wDay = 0;
  std::uint16_t wHour = 0;
  std::uint16_t wMinute = 0;
  std::uint16_t wSecond = 0;
  std::uint16_t wMilliseconds = 0;
};

// A release date: only year, month and day carry meaning.
class CVersionDate {
 public:
  // Text = "%04d-%02d-%02d" of year, month and day.
  bool Format();
  // Reads "%04d-%02d-%02d" (scanf rules, no range test); false leaves an all-zero date.
  bool Parse(const std::wstring& text);
  // Reads and writes the Date child of a VersionData element.
  bool Read(pugi::xml_node element);
  void Write(pugi::xml_node element);

  SystemTime Value;
  std::wstring Text;
};

// One version: major and minor number, date, pre-release label.
class CVersionData {
 public:
  CVersionData() = default;
  CVersionData(std::int32_t major, std::int32_t minor, const char* preRelease, const SystemTime& date);
  // Copies everything but the date text, which starts empty.
  CVersionData(const CVersionData& other);
  CVersionData& operator=(const CVersionData&) = delete;

  // The version text: major "." minor (two digits at least), the separator, the date,
  // and when there is a pre-release label, the separator and the label.
  bool BuildText(wchar_t separator, std::wstring& text);
  // The caller-buffer rule: see CVersionInfo::GetName.
  int GetPreRelease(wchar_t* buffer, int capacity) const;

  // The VersionData child of an element (a record's root or a Prerequisite).
  bool Read(pugi::xml_node element);
  void Write(pugi::xml_node element);
  // The "version" attribute of the VersionInfo root: the Version.xml format version.
  bool ReadVersionAttribute(pugi::xml_node root);
  void WriteVersionAttribute(pugi::xml_node root);

  std::int32_t MajorVersion = 0;
  std::int32_t MinorVersion = 0;
  std::wstring PreRelease;
  CVersionDate Date;
  std::wstring SpacedText;       // last text built with a space
  std::wstring UnderscoredText;  // last text built with an underscore
};

// One component's record, kept in the Version.xml file at FilePath.
class CVersionInfo {
 public:
  CVersionInfo() = default;
  explicit CVersionInfo(const std::wstring& filePath);
  CVersionInfo(const std::wstring& filePath, const std::wstring& name);
  CVersionInfo(const CVersionInfo& source);
  CVersionInfo& operator=(const CVersionInfo&) = delete;
  virtual ~CVersionInfo() = default;

  // Reads the file at FilePath; false when it is missing, unreadable or lacks the root,
  // a valid identity, VersionData or PrerequisiteData.
  virtual bool Load();
  // Builds a new document from the record and writes it to FilePath.
  virtual void Save();
  // Becomes a copy of `source` (without its document).
  virtual void Assign(const CVersionInfo& source);
  virtual void ClearMembers();
  // Writes Document to FilePath, replacing the file only once the new text is complete.
  virtual void WriteDocument();

  // Caller-buffer texts: 0 for an empty text (the buffer untouched); otherwise the size
  // needed with the terminator, copied only when `buffer` is not null and `capacity`
  // (in characters) is at least that size.
  int GetName(wchar_t* buffer, int capacity) const;
  int GetVersionString(wchar_t* buffer, int capacity);

  // Name, Type, PartNumber and VersionData below an element (the root or a Prerequisite).
  bool ReadIdentity(pugi::xml_node element);
  void WriteIdentity(pugi::xml_node element);

  ComponentType Type = UNKNOWN;
  std::unique_ptr<CVersionData> Version;
  std::unique_ptr<CVersionData> FormatVersion;
  std::vector<CVersionInfo> Prerequisites;
  std::int32_t PrerequisiteCount = 0;
  std::wstring FilePath;
  std::wstring Name;
  std::wstring PartNumber;
  std::unique_ptr<pugi::xml_document> Document;
  pugi::xml_node RootNode;
};
