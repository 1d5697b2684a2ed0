#include "updates/temp_folder_clearing.h"

#include "os/os.h"
#include "os/ui.h"
#include "system/qualified_path.h"
#include "util/directory_iterator.h"

void ClearTempFolder() {
  const CUpdatePath folder;
  DirectoryIterator it(DirectoryIterator::Files, folder.FullPathW + L"*.*");
  // Read-only files (the beta marker among them) and folders are refused and stay.
  for (bool more = it.Positioned(); more; more = it.Next()) {
    os::RemoveFile(folder.FullPathW + it.Current.name);
    os::PumpMessages();
  }
  it.Close();
}
