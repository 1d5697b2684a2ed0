// The update object: the state of one update run and the flow that drives it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An update run. The two concrete kinds (USBUpdate, INetUpdate) differ only in where
// files come from. Objects are held and destroyed by their concrete type, never
// through an Update reference, so the destructor is protected and not virtual.
class Update {
 public:
  Update() = default;
  Update(const Update&) = delete;
  Update& operator=(const Update&) = delete;

  // The virtual operations, in this order.
  virtual bool FetchIndexes();
  // Puts the file `name` ("/"-separated folders allowed) into the temporary folder
  // under the name's last component; when `signature` is not null the file must
  // match it.
  virtual bool FetchFile(const std::wstring& name, const wchar_t* signature) = 0;
  virtual bool CheckComponent(const std::wstring& versionFile, const std::wstring& componentId,
                              std::int32_t* count, bool countOnly);
  virtual bool CheckAllComponents(std::int32_t* total, bool countOnly);
  // The whole run; true when the installer tool was started.
  virtual bool Run();
  virtual bool Open() = 0;
  virtual bool IsNetworkSource() = 0;
  virtual bool WriteUpdateInfo();
  virtual bool IsCancelled();

  // Fetches the installer tool into the temporary folder and checks that it is the tool.
  bool CheckInstallerTool();

  // One entry per package fetched and verified, as the index names it, in fetch order.
  std::vector<std::wstring> FetchedPackages;
  // Set by the fetch pass when the USB drive must be removed before the tool starts.
  bool NeedsDriveRemoval = false;
  // Updates found by the counting pass over all installed components.
  std::int32_t AvailableUpdates = 0;

 protected:
  ~Update() = default;
};

// Message texts of the run, shown exactly as they stand.
namespace messages {
inline constexpr wchar_t kCaption[] = L"Talvex Updater";
inline constexpr wchar_t kUsbFileNotFound[] = L"USB update file not found.";
inline constexpr wchar_t kCannotConnect[] =
    L"Unable to connect to Update server. Please check your internet connection and try again.";
// The "&#xA;" is part of the text as shown, not a line break.
inline constexpr wchar_t kDownloadCorrupt[] = L"The downloaded file is corrupt.&#xA; Please try again.";
inline constexpr wchar_t kNoUpdates[] = L"No updates are available at this time.";
inline constexpr wchar_t kReadyToInstall[] = L"Ready to install the update.\n Continue ? ";
}  // namespace messages

// Chooses the update source and runs the update; true when the installer tool was started.
bool MainFlow();

// Verifies and starts BXUpdateTool.exe from the temporary folder; true when started.
bool LaunchInstallerTool();

// The installer tool's parameter text: the process id as eight upper-case hex digits.
std::wstring InstallerToolParameters(std::uint32_t processId);

// Starts `file` with `parameters` in `folder`; true when the system started it.
bool RunProgram(const std::wstring& file, const std::wstring& parameters, const std::wstring& folder);
