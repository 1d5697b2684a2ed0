// Paths in the temporary folder: how they split, when the folder is made, and what
// happens without a temporary path. The last two run in a fresh process each, since the
// program keeps the root and the folder state for its whole life.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#ifdef _WIN32
#include <windows.h>
#include <aclapi.h>
#else
#include <unistd.h>
#endif

#include "os/os.h"
#include "system/qualified_path.h"
#include "unit/support/recording_ui.h"
#include "unit/support/temp_dir.h"
#include "util/text.h"

namespace {

// The platform's separator as a one-character string, for joining paths.
const std::wstring kSep(1, os::kPathSeparator);

// On Windows both TMP and TEMP are set, so whichever one the lookup reads points to the same
// place. On POSIX each wchar_t is narrowed to a char as-is, so only ASCII paths pass intact.
void SetTempPath(const std::wstring& path) {
#ifdef _WIN32
  _wputenv_s(L"TMP", path.c_str());
  _wputenv_s(L"TEMP", path.c_str());
#else
  setenv("TMPDIR", std::string(path.begin(), path.end()).c_str(), 1);
#endif
}

// Default-constructed, the path names the folder itself: full path and folder are equal, end with
// the separator, the file name is empty, and the folder exists afterwards. With a file name,
// folder plus name gives the full path, in the narrow and wide forms alike.
TEST(CUpdatePath, NamesTheFolderAndFilesInIt) {
  const std::wstring folder = TempRoot() + kSep + L"DUV_Talvex_Software_Updates" + kSep;
  CUpdatePath self;
  EXPECT_EQ(self.FullPathW, folder);
  EXPECT_EQ(self.FolderW, folder);
  EXPECT_EQ(self.FileNameW, L"");
  EXPECT_TRUE(self.Exists());

  CUpdatePath file(L"UpdateInfo.xml");
  EXPECT_EQ(file.FullPathW, folder + L"UpdateInfo.xml");
  EXPECT_EQ(file.FolderW, folder);
  EXPECT_EQ(file.FileNameW, L"UpdateInfo.xml");
  EXPECT_EQ(file.FullPathT, file.FullPathW);
  EXPECT_EQ(file.FileNameA, "UpdateInfo.xml");
  EXPECT_EQ(file.FolderA + file.FileNameA, file.FullPathA);
  EXPECT_TRUE(file.FolderExists());

  // A character without a narrow form leaves the narrow texts empty.
  CUpdatePath wide(L"\u4e2d.upd");
  EXPECT_EQ(wide.FullPathA, "");
  EXPECT_EQ(wide.FileNameW, L"\u4e2d.upd");
}

// The folder as literal text, in a fresh process for each temporary path: with or without
// its trailing separator the system's temporary path gives the same root, one separator,
// the folder's name and one separator.
TEST(CUpdatePathDeathTest, IsTheTemporaryPathThenTheFolderName) {
  // The threadsafe style re-runs the test binary for each death test, so the child starts with no
  // root kept from earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir root;
  const std::wstring base = root.path().wstring();
#ifdef _WIN32
  const std::wstring folder = base + L"\\DUV_Talvex_Software_Updates\\";
#else
  const std::wstring folder = base + L"/DUV_Talvex_Software_Updates/";
#endif
  // With or without a trailing separator, TempRoot must equal the base without one.
  for (const std::wstring& temp : {base, base + kSep}) {
    // On a mismatch the child prints the computed root and path to stderr and exits with 3, so the
    // failure shows what was built.
    EXPECT_EXIT(
        {
          SetTempPath(temp);
          const CUpdatePath self;
          const CUpdatePath file(L"UpdateInfo.xml");
          const bool ok = TempRoot() == base && self.FullPathW == folder && self.FileNameW.empty() &&
                          file.FullPathW == folder + L"UpdateInfo.xml" && file.FolderW == folder;
          if (!ok) std::fprintf(stderr, "root %s, file %s\n", ToNarrow(TempRoot()).c_str(), ToNarrow(file.FullPathW).c_str());
          std::exit(ok ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "")
        << ToNarrow(temp);
  }
}

// A name that already exists as a directory in the folder is taken as a folder: FolderW equals
// FullPathW and the file name is empty.
TEST(CUpdatePath, AnExistingFolderNameIsAllFolder) {
  CUpdatePath folder;
  std::filesystem::create_directories(std::filesystem::path(folder.FullPathW) / L"sub");
  CUpdatePath sub(L"sub");
  EXPECT_EQ(sub.FolderW, sub.FullPathW);
  EXPECT_EQ(sub.FileNameW, L"");
}

// Constructing a path with separators in its name creates every directory up to deep/er under the
// folder.
TEST(CUpdatePathDeathTest, CreatesTheFolderWithItsParentsOnFirstUse) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir root;
  EXPECT_EXIT(
      {
        SetTempPath(root.path().wstring());
        CUpdatePath nested(L"deep" + kSep + L"er" + kSep + L"x.upd");
        const bool made = std::filesystem::is_directory(root.path() / L"DUV_Talvex_Software_Updates" / L"deep" / L"er");
        std::exit(made && nested.FolderExists() ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

// A temporary path naming a missing directory ends the process with code 1. Its stderr must match
// the pattern, in which brackets and parentheses are escaped.
TEST(TempRootDeathTest, WithoutATemporaryPathTheProgramEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir root;
  EXPECT_EXIT(
      {
        SetTempPath((root.path() / L"missing").wstring());
        CUpdatePath path(L"a.upd");
        std::exit(0);  // not reached
      },
      ::testing::ExitedWithCode(1), "\\[\\(default caption\\)\\] Bad Temp path");
}

namespace fs = std::filesystem;

// Appends one separator, the form in which ClaimPrivateFolder receives folders here.
std::wstring Folder(const fs::path& path) { return path.wstring() + kSep; }

// A folder made or found as a real directory is Held. A missing parent, or a file in its place,
// gives NotCreated, and a directory link gives Refused. The link case is skipped where no link can
// be made.
TEST(ClaimPrivateFolder, TakesOnlyARealFolderOfItsOwn) {
  TempDir dir;
  EXPECT_EQ(os::ClaimPrivateFolder(Folder(dir.path() / L"made")), os::FolderClaim::Held);
  EXPECT_TRUE(fs::is_directory(dir.path() / L"made"));
  EXPECT_EQ(os::ClaimPrivateFolder(Folder(dir.path() / L"no" / L"parent")), os::FolderClaim::NotCreated);
  WriteBytes(dir.path() / L"file", "x");
  EXPECT_EQ(os::ClaimPrivateFolder(Folder(dir.path() / L"file")), os::FolderClaim::NotCreated);
  fs::create_directory(dir.path() / L"target");
  std::error_code error;
  fs::create_directory_symlink(dir.path() / L"target", dir.path() / L"link", error);
  if (!error) {
    EXPECT_EQ(os::ClaimPrivateFolder(Folder(dir.path() / L"link")), os::FolderClaim::Refused);
  }
#ifdef _WIN32
  // Held without delete sharing: the folder can be neither renamed nor removed now.
  ASSERT_EQ(os::ClaimPrivateFolder(Folder(dir.path() / L"held")), os::FolderClaim::Held);
  fs::rename(dir.path() / L"held", dir.path() / L"moved", error);
  EXPECT_TRUE(error);
  EXPECT_TRUE(fs::is_directory(dir.path() / L"held"));
  // Made or found, the folder is the administrators' and the system's alone, whatever the
  // temporary folder around it allows. (Wine keeps no access lists on files: there the
  // claim succeeds, but nothing can be read back.)
  fs::create_directory(dir.path() / L"found");
  ASSERT_EQ(os::ClaimPrivateFolder(Folder(dir.path() / L"found")), os::FolderClaim::Held);
  const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  for (const wchar_t* name : {L"held", L"found"}) {
    if (wine) break;
    PACL dacl = nullptr;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const std::wstring path = (dir.path() / name).wstring();
    ASSERT_EQ(GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                    &owner, nullptr, &dacl, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    // The size is reset before each call, because CreateWellKnownSid writes the size it used back
    // into it.
    BYTE system[SECURITY_MAX_SID_SIZE], administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof system;
    CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &size);
    size = sizeof administrators;
    CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size);
    EXPECT_TRUE(EqualSid(owner, administrators));
    ASSERT_NE(dacl, nullptr);
    // Exactly two allow entries, each for the system or the administrators, with owner
    // administrators and protection against inheritance.
    EXPECT_EQ(dacl->AceCount, 2);
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
      ACCESS_ALLOWED_ACE* ace = nullptr;
      ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
      EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
      PSID sid = &ace->SidStart;
      EXPECT_TRUE(EqualSid(sid, system) || EqualSid(sid, administrators)) << i;
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    EXPECT_NE(control & SE_DACL_PROTECTED, 0) << "the folder inherits nothing";
    LocalFree(descriptor);
  }
#else
  // Outside Windows, a claimed folder ends with owner-only permissions, 0700, even when it was
  // found open to all.
  EXPECT_EQ(fs::status(dir.path() / L"made").permissions() & fs::perms::all, fs::perms::owner_all);
  fs::create_directory(dir.path() / L"open");
  fs::permissions(dir.path() / L"open", fs::perms::all);
  EXPECT_EQ(os::ClaimPrivateFolder(Folder(dir.path() / L"open")), os::FolderClaim::Held);
  EXPECT_EQ(fs::status(dir.path() / L"open").permissions() & fs::perms::all, fs::perms::owner_all);
  // A parent where others may rename what is not theirs: open to all without the sticky bit.
  fs::create_directory(dir.path() / L"everyone");
  fs::permissions(dir.path() / L"everyone", fs::perms::all);
  // A world-writable parent without the sticky bit is refused; once the sticky bit is added, the
  // same claim is held.
  EXPECT_EQ(os::ClaimPrivateFolder(Folder(dir.path() / L"everyone" / L"work")), os::FolderClaim::Refused);
  fs::permissions(dir.path() / L"everyone", fs::perms::sticky_bit, fs::perm_options::add);
  EXPECT_EQ(os::ClaimPrivateFolder(Folder(dir.path() / L"everyone" / L"work")), os::FolderClaim::Held);
  // Only root can hand directories to another owner. A folder owned by someone else, or one whose
  // parent is, must be refused.
  if (geteuid() == 0) {
    for (const wchar_t* name : {L"theirs", L"their-parent"}) {
      fs::create_directory(dir.path() / name);
      ASSERT_EQ(chown((dir.path() / name).c_str(), 65534, 65534), 0);
    }
    EXPECT_EQ(os::ClaimPrivateFolder(Folder(dir.path() / L"theirs")), os::FolderClaim::Refused);
    EXPECT_EQ(os::ClaimPrivateFolder(Folder(dir.path() / L"their-parent" / L"work")), os::FolderClaim::Refused);
  }
#endif
}

// A directory link standing where the update folder belongs ends the program with code 1, like a
// missing temporary path.
TEST(TempRootDeathTest, ALinkInPlaceOfTheFolderEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir root, elsewhere;
  std::error_code error;
  fs::create_directory_symlink(elsewhere.path(), root.path() / L"DUV_Talvex_Software_Updates", error);
  if (error) GTEST_SKIP() << "no symbolic links on this system";
  WriteBytes(elsewhere.path() / L"keep.upd", "keep");
  EXPECT_EXIT(
      {
        SetTempPath(root.path().wstring());
        CUpdatePath path(L"a.upd");
        std::exit(0);  // not reached
      },
      ::testing::ExitedWithCode(1), "\\[\\(default caption\\)\\] Bad Temp path");
  // The file behind the link is unchanged, so nothing was written or removed through it.
  EXPECT_EQ(ReadBytes(elsewhere.path() / L"keep.upd"), "keep");
}

}  // namespace
