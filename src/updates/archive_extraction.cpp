#include "updates/archive_extraction.h"

#include <minizip/unzip.h>

#include <memory>
#include <vector>

#include "os/os.h"
#include "os/ui.h"
#include "util/file_writer.h"
#include "util/text.h"

namespace {

constexpr std::size_t kNameBuffer = 1024;
constexpr unsigned kBlock = 65536;
constexpr unsigned kBlockWaitMs = 10;
// The archive fuzz target builds this file with TALVEX_EXTRACTION_WITHOUT_BLOCK_WAIT, so
// that it tries inputs by the thousand a second instead of waiting after every block; the
// program and its tests always wait.
#ifdef TALVEX_EXTRACTION_WITHOUT_BLOCK_WAIT
constexpr bool kWaitAfterBlock = false;
#else
constexpr bool kWaitAfterBlock = true;
#endif

// Closes the archive on every way out.
struct Archive {
  unzFile handle;
  ~Archive() {
    if (handle != nullptr) unzClose(handle);
  }
};

// Reads the current entry's information; `name` is its stored name, or empty when it
// does not fit the buffer (such a name never matches).
bool CurrentEntry(unzFile archive, unz_file_info* info, std::wstring* name) {
  char stored[kNameBuffer];
  if (unzGetCurrentFileInfo(archive, info, stored, kNameBuffer, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  *name = info->size_filename < kNameBuffer ? ToWide(stored) : std::wstring();
  return true;
}

}  // namespace

bool ExtractArchiveEntry(const std::wstring& archivePath, const std::wstring& entryName,
                         const std::wstring& targetPath) {
  const std::string narrow = os::NarrowPath(archivePath);
  if (narrow.empty()) return false;
  Archive archive{unzOpen(narrow.c_str())};
  if (archive.handle == nullptr) return false;
  unz_global_info global;
  unzGetGlobalInfo(archive.handle, &global);

  unz_file_info info;
  std::wstring stored;
  if (unzGoToFirstFile(archive.handle) != UNZ_OK || !CurrentEntry(archive.handle, &info, &stored)) return false;
  while (stored.empty() || !EqualIgnoringAsciiCase(stored, entryName)) {
    if (unzGoToNextFile(archive.handle) != UNZ_OK) return false;
    if (!CurrentEntry(archive.handle, &info, &stored)) return false;
  }

  if (unzOpenCurrentFile(archive.handle) != UNZ_OK) return false;
  FileWriter target(targetPath.c_str());
  if (target.Create()) {
    unzCloseCurrentFile(archive.handle);
    return false;
  }
  std::vector<char> buffer(kBlock);
  int got = 0;
  while ((got = unzReadCurrentFile(archive.handle, buffer.data(), kBlock)) > 0) {
    if (target.Write(buffer.data(), static_cast<std::uint32_t>(got)) != static_cast<std::uint32_t>(got)) {
      target.Close();
      os::RemoveFile(targetPath);
      unzCloseCurrentFile(archive.handle);
      return false;
    }
    os::PumpMessages();
    if (kWaitAfterBlock) os::TimedWait(kBlockWaitMs);
  }
  target.Close();
  const int closed = unzCloseCurrentFile(archive.handle);
  if (got < 0 || closed == UNZ_CRCERROR) {
    os::RemoveFile(targetPath);
    return false;
  }
  if (info.external_fa & 1u) os::SetAttributes(targetPath, os::kAttributeReadOnly);
  return true;
}
