/*
 * Takes updates from an archive on a removable drive. Open keeps the first archive it finds in
 * UpdateFilePath; FetchFile extracts one entry of it into the temporary folder and checks its
 * signature when one is given. WaitForDriveRemoval polls for the archive to vanish, and both need
 * a successful Open first.
 */
#include "sources/usb_update.h"

#include "os/os.h"
#include "os/ui.h"
#include "sources/inet_update.h"
#include "system/qualified_path.h"
#include "updates/archive_extraction.h"
#include "updates/package_signature.h"

namespace {
constexpr int kRemovalChecks = 60;
constexpr unsigned kRemovalWaitMs = 1000;
}  // namespace

int USBUpdate::FindRemovableDrives(std::vector<std::wstring>* roots) {
  *roots = os::RemovableDriveRoots();
  return static_cast<int>(roots->size());
}

bool USBUpdate::Open() {
  std::vector<std::wstring> roots;
  FindRemovableDrives(&roots);
  // The drives form the outer loop, so the first drive holding any listed name wins, even when a
  // later drive holds a name earlier in the list.
  for (const std::wstring& root : roots) {
    for (const wchar_t* name : kArchiveNames) {
      const std::wstring candidate = root + name;
      if (os::AttributesOf(candidate) != os::kInvalidAttributes) {
        UpdateFilePath = std::make_unique<std::wstring>(candidate);
        return true;
      }
    }
  }
  return false;
}

bool USBUpdate::FetchFile(const std::wstring& name, const wchar_t* signature) {
  const std::wstring component = LastNameComponent(name);
  if (!IsPlainFileName(component) || UpdateFilePath == nullptr) return false;
  const std::wstring path = CUpdatePath(component).FullPathW;
  const bool shown = component.find(L".upd") != std::wstring::npos;
  if (shown) os::AppendLog(L"\r\nLoading " + component + L"...");
  // The archive is searched for the whole name, folders included, while the destination takes only
  // its last component.
  bool ok = ExtractArchiveEntry(*UpdateFilePath, name, path);
  if (ok && signature != nullptr) ok = VerifyPackage(path, signature);
  if (shown) os::AppendLog(ok ? L" Ok" : L" Failed");
  return ok;
}

void USBUpdate::WaitForDriveRemoval() {
  if (UpdateFilePath == nullptr) return;
  auto present = [this] { return os::AttributesOf(*UpdateFilePath) != os::kInvalidAttributes; };
  // At most 60 checks a second apart, about a minute, and the loop ends as soon as the archive is
  // gone.
  for (int check = 0; check < kRemovalChecks && present(); ++check) {
    os::PumpMessages();
    os::TimedWait(kRemovalWaitMs);
  }
  if (present()) os::ShowMessage(L"Please remove the USB flash drive now.", messages::kCaption, os::Buttons::Ok);
}
