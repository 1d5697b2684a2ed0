// The kinds of installed components and their texts.
#pragma once

#include <cstdint>
#include <string>

enum ComponentType : std::int32_t {
  SOFTWARE = 0,
  ICONS = 1,
  LANGUAGE_PACKAGE = 2,
  MAP = 3,
  HW_LIBRARY = 4,
  EYEGAZE = 5,
  PLATFORM = 6,
  PRODUCT_CONFIG = 7,
  MASTER_CONFIG = 8,
  VOICE = 9,
  INSTALLER = 10,
  APP_SETUP = 11,
  OS_IMAGING = 12,
  RECOVERY = 13,
  SCRIPTS = 14,
  IMG_BOOT_ENV = 15,
  TAPFINDLE = 16,
  UNKNOWN = 17,
  // Number of kinds; also the answer of ComponentTypeFromName for a text of no kind.
  TYPE_COUNT = 18,
};

// The text of each kind, indexed by its value 0 to 17. It names the kind in Version.xml,
// index files (lower-cased), component information files and UpdateInfo.xml.
extern const wchar_t* const ComponentTypeNames[TYPE_COUNT];

// The kind whose text equals `text` regardless of the case of A-Z (nothing trimmed);
// TYPE_COUNT when there is none.
ComponentType ComponentTypeFromName(const std::wstring& text);
