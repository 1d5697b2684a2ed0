/*
 * Maps component kinds to their texts and back. The table is indexed by ComponentType value, and
 * ComponentTypeFromName scans it in order, ignoring the case of A-Z.
 */
#include "platform/component_type.h"

#include "util/text.h"

const wchar_t* const ComponentTypeNames[TYPE_COUNT] = {
    L"SOFTWARE",     L"ICONS",    L"LANGUAGE_PACKAGE", L"MAP",        L"HW_LIBRARY",
    L"EYEGAZE",      L"PLATFORM", L"PRODUCT_CONFIG",   L"MASTER_CONFIG", L"VOICE",
    L"INSTALLER",    L"APP_SETUP", L"OS_IMAGING",      L"RECOVERY",   L"SCRIPTS",
    L"IMG_BOOT_ENV", L"TAPFINDLE", L"UNKNOWN",
};

ComponentType ComponentTypeFromName(const std::wstring& text) {
  for (std::int32_t type = 0; type < TYPE_COUNT; ++type) {
    if (EqualIgnoringAsciiCase(text, ComponentTypeNames[type])) return static_cast<ComponentType>(type);
  }
  // TYPE_COUNT doubles as "not found", so callers must test for it before indexing
  // ComponentTypeNames.
  return TYPE_COUNT;
}
