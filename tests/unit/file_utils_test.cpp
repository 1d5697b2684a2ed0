// FileWriter and DirectoryIterator on the port's file system.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "os/os.h"
#include "unit/support/temp_dir.h"
#include "util/directory_iterator.h"
#include "util/file_writer.h"

namespace {

TEST(FileWriter, WithoutAPathCreateFails) {
  FileWriter writer(nullptr);
  EXPECT_TRUE(writer.Create());
  EXPECT_EQ(writer.Write("x", 1), 0u);
}

TEST(FileWriter, ReplacesContentAndSharesWithNobody) {
  TempDir dir;
  const std::wstring file = dir.File(L"out.bin");
  WriteBytes(file, "old content that is longer");
  FileWriter first(file.c_str());
  ASSERT_FALSE(first.Create());
  EXPECT_EQ(first.Write("new", 3), 3u);

  FileWriter second(file.c_str());
  EXPECT_TRUE(second.Create());  // open elsewhere without sharing
  EXPECT_EQ(second.Write("zz", 2), 0u);
  first.Close();
  EXPECT_EQ(ReadBytes(file), "new");  // the refused opener destroyed nothing

  EXPECT_FALSE(second.Create());
  second.Close();
  EXPECT_EQ(ReadBytes(file), "");
}

TEST(FileWriter, CannotOpenAReadOnlyFileOrAFolder) {
  TempDir dir;
  const std::wstring file = dir.File(L"ro.bin");
  WriteBytes(file, "keep");
  ASSERT_TRUE(os::SetAttributes(file, os::kAttributeReadOnly));
  FileWriter writer(file.c_str());
  EXPECT_TRUE(writer.Create());
  EXPECT_FALSE(os::RemoveFile(file));  // read-only files are not deleted either
  EXPECT_EQ(ReadBytes(file), "keep");
  os::SetAttributes(file, os::kAttributeNormal);
  EXPECT_TRUE(os::RemoveFile(file));

  FileWriter folder(dir.path().wstring().c_str());
  EXPECT_TRUE(folder.Create());
}

class Listing : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(dir.path() / L"b.txt", "b");
    WriteBytes(dir.path() / L"a.TXT", "a");
    WriteBytes(dir.path() / L"noext", "n");
    std::filesystem::create_directory(dir.path() / L"sub");
    std::filesystem::create_directory(dir.path() / L".config");
  }
  std::wstring Pattern(const std::wstring& wildcard) const {
    return dir.path().wstring() + os::kPathSeparator + wildcard;
  }
  TempDir dir;
};

TEST_F(Listing, FilesModeStartsAtAFileThenNextReturnsEveryKind) {
  DirectoryIterator it(DirectoryIterator::Files, Pattern(L"*.*"));
  ASSERT_TRUE(it.Positioned());
  EXPECT_FALSE(it.IsDirectory());
  std::set<std::wstring> seen{it.Current.name};
  bool sawDirectory = false;
  while (it.Next()) {
    seen.insert(it.Current.name);
    sawDirectory |= it.IsDirectory();
  }
  EXPECT_TRUE(sawDirectory);
  EXPECT_TRUE(seen.count(L"sub") && seen.count(L"noext") && seen.count(L"b.txt") && seen.count(L"a.TXT"));
}

TEST_F(Listing, DirectoriesModeStartsAtTheDotEntry) {
  DirectoryIterator it(DirectoryIterator::Directories, Pattern(L"*.*"));
  ASSERT_TRUE(it.Positioned());
  EXPECT_EQ(it.Current.name, L".");
  EXPECT_TRUE(it.IsDotDirectory());
  std::set<std::wstring> dotDirectories;
  do {
    if (it.IsDotDirectory()) dotDirectories.insert(it.Current.name);
  } while (it.Next());
  EXPECT_EQ(dotDirectories, (std::set<std::wstring>{L".", L"..", L".config"}));
}

TEST_F(Listing, PatternsAndMissingFolders) {
  std::set<std::wstring> txt;
  DirectoryIterator it(DirectoryIterator::Both, Pattern(L"*.txt"));
  ASSERT_TRUE(it.Positioned());
  do txt.insert(it.Current.name);
  while (it.Next());
  EXPECT_EQ(txt, (std::set<std::wstring>{L"a.TXT", L"b.txt"}));

  DirectoryIterator none(DirectoryIterator::Both, Pattern(L"*.zip"));
  EXPECT_FALSE(none.Positioned());
  EXPECT_FALSE(none.Next());
  DirectoryIterator missing(DirectoryIterator::Both, Pattern(L"nowhere") + os::kPathSeparator + L"*.*");
  EXPECT_FALSE(missing.Positioned());
  EXPECT_FALSE(missing.Next());
}

}  // namespace
