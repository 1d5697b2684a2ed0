#include "sources/usb_update.h"

// Reading removable drives and archives is not available in this build: no drive is
// ever found to hold an update archive, so the network source is used.
bool USBUpdate::Open() { return false; }

bool USBUpdate::FetchFile(const std::wstring&, const wchar_t*) { return false; }

void USBUpdate::WaitForDriveRemoval() {}
