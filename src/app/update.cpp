#include "app/update.h"

#include "os/ui.h"
#include "sources/usb_update.h"
#include "system/beta_marker.h"
#include "updates/temp_folder_clearing.h"

namespace {

os::Answer Tell(const wchar_t* text, os::Buttons buttons = os::Buttons::Ok) {
  return os::ShowMessage(text, messages::kCaption, buttons);
}

// The message for a failed index fetch or counting pass depends only on the source.
const wchar_t* SourceFailureText(bool networkSource) {
  return networkSource ? messages::kCannotConnect : messages::kDownloadCorrupt;
}

}  // namespace

bool Update::IsCancelled() { return false; }

bool Update::Run() {
  ClearTempFolder();

  if (!Open()) {
    if (!IsNetworkSource()) Tell(messages::kUsbFileNotFound);
    return false;
  }
  os::AppendLog(L"Please wait...\r\n");

  if (!FetchIndexes()) {
    if (IsCancelled()) return false;
    Tell(SourceFailureText(IsNetworkSource()));
    return false;
  }

  // Whatever happens here does not change the course of the run.
  RecordBetaChannel();

  AvailableUpdates = 0;
  if (!CheckAllComponents(&AvailableUpdates, true)) {
    Tell(SourceFailureText(IsNetworkSource()));
    return false;
  }
  if (AvailableUpdates < 1) {
    Tell(messages::kNoUpdates);
    return false;
  }

  const bool fetched = CheckAllComponents(nullptr, false);
  if (IsCancelled()) return false;
  if (!fetched) {
    Tell(messages::kDownloadCorrupt);
    return false;
  }

  if (!WriteUpdateInfo()) return false;

  if (Tell(messages::kReadyToInstall, os::Buttons::YesNo) != os::Answer::Yes) return false;

  // Only ever set on a USB source, for packages that need the drive gone first.
  if (NeedsDriveRemoval) {
    if (auto* usb = dynamic_cast<USBUpdate*>(this)) usb->WaitForDriveRemoval();
  }

  return LaunchInstallerTool();
}
