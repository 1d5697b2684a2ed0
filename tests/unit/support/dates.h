// Dates for version records in tests.
#pragma once

#include <cstdint>

#include "platform/version_info.h"

inline SystemTime Day(int year, int month, int day) {
  SystemTime t;
  t.wYear = static_cast<std::uint16_t>(year);
  t.wMonth = static_cast<std::uint16_t>(month);
  t.wDay = static_cast<std::uint16_t>(day);
  return t;
}
