// The update source on a removable drive: an update archive in a drive's root folder.
#pragma once

#include <memory>
#include <string>

#include "app/update.h"

class USBUpdate final : public Update {
 public:
  USBUpdate() = default;
  ~USBUpdate() = default;

  bool FetchFile(const std::wstring& name, const wchar_t* signature) override;
  bool Open() override;
  bool IsNetworkSource() override { return false; }

  // Waits until the drive holding the archive is gone (asks the user after a while).
  static void WaitForDriveRemoval();

  // Full path of the archive found by the last successful Open; null before.
  std::unique_ptr<std::wstring> UpdateFilePath;
};
