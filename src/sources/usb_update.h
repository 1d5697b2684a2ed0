// The update source on a removable drive: an update archive in a drive's root folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/update.h"

class USBUpdate final : public Update {
 public:
  USBUpdate() = default;
  ~USBUpdate() = default;

  bool FetchFile(const std::wstring& name, const wchar_t* signature) override;
  // Looks for an update archive on the removable drives; true when one was found.
  bool Open() override;
  bool IsNetworkSource() override { return false; }

  // The root folders of the removable drives that hold readable media, in order.
  static int FindRemovableDrives(std::vector<std::wstring>* roots);

  // Waits up to a minute for the archive's drive to go, then asks the user to remove it.
  void WaitForDriveRemoval();

  // Full path of the archive found by the last successful Open; null before.
  std::unique_ptr<std::wstring> UpdateFilePath;
};

// The archive names looked for in a drive's root folder, in this order.
inline constexpr const wchar_t* kArchiveNames[] = {L"Talvex.update", L"Talvex.zip", L"Talvex.update.zip"};
