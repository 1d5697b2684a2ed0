// Index files and update chains of the installed components.
#include "app/update.h"

// Index files cannot be read in this build: nothing needed is ever obtained.
bool Update::FetchIndexes() { return false; }

bool Update::CheckComponent(const std::wstring&, const std::wstring&, std::int32_t*, bool) {
  return false;
}

bool Update::CheckAllComponents(std::int32_t*, bool) { return false; }
