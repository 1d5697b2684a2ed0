#include "system/qualified_path.h"

#include "os/os.h"
#include "os/ui.h"
#include "util/text.h"

namespace {

// Process-wide: the cached root, and whether the temporary folder has been found or made.
std::wstring RootCache;
bool FolderEnsured = false;

std::wstring UpdateFolderRelative() { return std::wstring(kUpdateFolderName) + os::kPathSeparator; }

[[noreturn]] void BadTempPath() {
  os::ShowMessageDefaultCaption(L"Bad Temp path.\nError code: 0x911");
  os::Exit(1);
}

}  // namespace

const std::wstring& TempRoot() {
  if (!RootCache.empty()) return RootCache;
  RootCache = os::TempPath();
  if (!RootCache.empty() && os::AttributesOf(RootCache) != os::kInvalidAttributes) return RootCache;
  BadTempPath();
}

void CQualifiedPath::Compose(const std::wstring& relativeName, const std::wstring& suffix) {
  std::wstring full = TempRoot();
  if (relativeName.empty() || relativeName[0] != os::kPathSeparator) full += os::kPathSeparator;
  full += relativeName;
  full += suffix;

  FullPathW = full;
  FullPathA = ToNarrow(FullPathW);
  FullPathT = FullPathW;

  const std::uint32_t attributes = os::AttributesOf(FullPathW);
  if (attributes != os::kInvalidAttributes && (attributes & os::kAttributeDirectory) != 0) {
    FolderW = FullPathW;
    FolderA = FullPathA;
    FolderT = FullPathT;
    return;
  }
  const std::size_t last = FullPathW.rfind(os::kPathSeparator);
  if (last == std::wstring::npos) return;
  FileNameW = FullPathW.substr(last + 1);
  FolderW = FullPathW.substr(0, last + 1);
  FileNameA = ToNarrow(FileNameW);
  FolderA = ToNarrow(FolderW);
  FileNameT = FileNameW;
  FolderT = FolderW;
}

bool CQualifiedPath::Exists() const { return os::AttributesOf(FullPathW) != os::kInvalidAttributes; }

bool CQualifiedPath::FolderExists() const {
  return os::AttributesOf(FileNameW.empty() ? FullPathW : FolderW) != os::kInvalidAttributes;
}

CUpdatePath::CUpdatePath() {
  Compose(UpdateFolderRelative(), std::wstring());
  FolderEnsured = EnsureFolder(!FolderEnsured);
}

CUpdatePath::CUpdatePath(const std::wstring& fileName) {
  Compose(UpdateFolderRelative() + fileName, std::wstring());
  FolderEnsured = EnsureFolder(!FolderEnsured);
}

bool CUpdatePath::EnsureFolder(bool create) {
  if (!create) return true;
  // The program runs elevated and starts what it finds in this folder, which lies where
  // unprivileged processes can write: before anything is written into it, it must be a
  // real folder of our own, and it stays held from then on. Anything else standing
  // there (a link, a junction, another user's folder) ends the run like an unusable
  // temporary path.
  switch (os::ClaimPrivateFolder(TempRoot() + os::kPathSeparator + UpdateFolderRelative())) {
    case os::FolderClaim::Refused:
      BadTempPath();
    case os::FolderClaim::NotCreated:
      return false;
    case os::FolderClaim::Held:
      break;
  }
  if (FolderExists()) return true;
  return os::CreateFolderTree(FolderW);
}
