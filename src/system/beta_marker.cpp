/*
 * Keeps the beta channel marker: its existence is tested through CUpdatePath, and it is written
 * with fixed content and then made read-only.
 */
#include "system/beta_marker.h"

#include <string>

#include "os/os.h"
#include "platform/version_info.h"
#include "system/component_location.h"
#include "system/qualified_path.h"
#include "util/file_writer.h"

namespace {
constexpr char kContent[] = "You just had to look, didn't you?\r\n";  // 35 bytes
}  // namespace

bool BetaMarkerExists() { return CUpdatePath(L"Beta").Exists(); }

void WriteBetaMarker() {
  const CUpdatePath marker(L"Beta");
  FileWriter file(marker.FullPathW.c_str());
  // sizeof counts the terminating zero, so one is subtracted to write exactly the 35 text bytes.
  if (!file.Create()) file.Write(kContent, sizeof kContent - 1);
  file.Close();
  os::SetAttributes(marker.FullPathW, os::kAttributeReadOnly);
}

void RecordBetaChannel() {
  if (BetaMarkerExists()) return;
  std::wstring location;
  ComponentLocation(SOFTWARE, &location);
  CVersionInfo record(location + L"version.xml");
  if (record.Load() && record.Version && record.Version->GetPreRelease(nullptr, 0) > 0) WriteBetaMarker();
}
