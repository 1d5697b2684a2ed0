// Paths in the temporary folder: how they split, when the folder is made, and what
// happens without a temporary path. The last two run in a fresh process each, since the
// program keeps the root and the folder state for its whole life.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "os/os.h"
#include "system/qualified_path.h"
#include "unit/support/recording_ui.h"
#include "unit/support/temp_dir.h"

namespace {

const std::wstring kSep(1, os::kPathSeparator);

void SetTempPath(const std::wstring& path) {
#ifdef _WIN32
  _wputenv_s(L"TMP", path.c_str());
  _wputenv_s(L"TEMP", path.c_str());
#else
  setenv("TMPDIR", std::string(path.begin(), path.end()).c_str(), 1);
#endif
}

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

TEST(CUpdatePath, AnExistingFolderNameIsAllFolder) {
  CUpdatePath folder;
  std::filesystem::create_directories(std::filesystem::path(folder.FullPathW) / L"sub");
  CUpdatePath sub(L"sub");
  EXPECT_EQ(sub.FolderW, sub.FullPathW);
  EXPECT_EQ(sub.FileNameW, L"");
}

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

}  // namespace
