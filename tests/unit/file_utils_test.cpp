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
  // Create returns true when it fails, as every expectation in this file reads. With no path it
  // fails, and Write then writes nothing.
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
  // A writer whose Create failed writes nothing.
  EXPECT_EQ(second.Write("zz", 2), 0u);
  first.Close();
  EXPECT_EQ(ReadBytes(file), "new");  // the refused opener destroyed nothing

  // Once the first writer is closed, the second one opens, and opening empties the file.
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
  // The writer refuses a read-only file.
  EXPECT_TRUE(writer.Create());
  EXPECT_FALSE(os::RemoveFile(file));  // read-only files are not deleted either
  EXPECT_EQ(ReadBytes(file), "keep");
  os::SetAttributes(file, os::kAttributeNormal);
  EXPECT_TRUE(os::RemoveFile(file));

  FileWriter folder(dir.path().wstring().c_str());
  // A folder cannot be opened for writing either.
  EXPECT_TRUE(folder.Create());
}

// A folder holding "secret", a file outside the folder the program works in, and that
// folder, where names are planted as symbolic links to it.
class PlantedLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir.path() / L"work");
    WriteBytes(Secret(), "secret");
  }
  std::filesystem::path Secret() const { return dir.path() / L"secret"; }
  std::wstring Work(const std::wstring& name) const { return (dir.path() / L"work" / name).wstring(); }
  // Plants a link; false when the system cannot make one.
  bool Plant(const std::wstring& name, const std::filesystem::path& target) {
    std::error_code error;
    // The error_code overload reports a system without symbolic-link rights instead of throwing.
    std::filesystem::create_symlink(target, Work(name), error);
    return !error && std::filesystem::is_symlink(std::filesystem::symlink_status(Work(name)));
  }
  TempDir dir;
};

TEST_F(PlantedLinks, WritingRemovingAndChangingNeverReachTheTarget) {
  if (!Plant(L"out.xml", Secret())) GTEST_SKIP() << "no symbolic links on this system";
  // One link for each operation tested, all aimed at Secret except folder, which points at the
  // folder above work.
  ASSERT_TRUE(Plant(L"gone.upd", Secret()) && Plant(L"ro.upd", Secret()) && Plant(L"moved.xml", Secret()) &&
              Plant(L"BXUpdateTool.exe", Secret()) && Plant(L"folder", dir.path()));

  FileWriter writer(Work(L"out.xml").c_str());
  ASSERT_FALSE(writer.Create());
  EXPECT_EQ(writer.Write("new", 3), 3u);
  writer.Close();
  EXPECT_FALSE(std::filesystem::is_symlink(std::filesystem::symlink_status(Work(L"out.xml"))));
  EXPECT_EQ(ReadBytes(Work(L"out.xml")), "new");  // the link was replaced by the file

  EXPECT_TRUE(os::RemoveFile(Work(L"gone.upd")));  // the link goes, its target stays
  // A link to a folder is removed as a link; the folder itself stays.
  EXPECT_TRUE(os::RemoveFile(Work(L"folder")));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Work(L"folder"))));

  // Setting attributes through a link is refused, and the target stays writable, as checked below.
  EXPECT_FALSE(os::SetAttributes(Work(L"ro.upd"), os::kAttributeReadOnly));

  WriteBytes(Work(L"fresh.xml"), "fresh");
  // Moving over a link replaces the link; the target keeps its content.
  EXPECT_TRUE(os::MoveFileOver(Work(L"fresh.xml"), Work(L"moved.xml")));
  EXPECT_EQ(ReadBytes(Work(L"moved.xml")), "fresh");

  EXPECT_EQ(os::HoldFile(Work(L"BXUpdateTool.exe")), nullptr);  // a link is never held for a start

  // After all of it, the target is unchanged and not read-only, and work is still a real folder.
  EXPECT_EQ(ReadBytes(Secret()), "secret");
  EXPECT_EQ(os::AttributesOf(Secret().wstring()) & os::kAttributeReadOnly, 0u);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / L"work"));
}

TEST_F(PlantedLinks, ListingShowsLinksAsReparsePoints) {
  if (!Plant(L"to-file", Secret()) || !Plant(L"to-folder", dir.path())) {
    GTEST_SKIP() << "no symbolic links on this system";
  }
  std::set<std::wstring> links;
  // Both mode lists files and folders; a link carries the reparse-point attribute whichever kind
  // its target is.
  DirectoryIterator it(DirectoryIterator::Both, Work(L"*.*"));
  // Positioned tells whether a first entry was found; Next moves on and returns false at the end.
  for (bool more = it.Positioned(); more; more = it.Next()) {
    if (it.Current.attributes & os::kAttributeReparsePoint) links.insert(it.Current.name);
  }
  EXPECT_EQ(links, (std::set<std::wstring>{L"to-file", L"to-folder"}));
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
  // Files mode only decides the first entry, which is a file; Next still returns folders too.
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
  // Directories mode starts at the dot entry. IsDotDirectory holds for any name starting with a
  // dot, .config included.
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
  // Wildcards match without regard to letter case, so *.txt finds a.TXT.
  EXPECT_EQ(txt, (std::set<std::wstring>{L"a.TXT", L"b.txt"}));

  DirectoryIterator none(DirectoryIterator::Both, Pattern(L"*.zip"));
  // No match and a missing folder behave the same: the iterator is not positioned, and Next also
  // returns false.
  EXPECT_FALSE(none.Positioned());
  EXPECT_FALSE(none.Next());
  DirectoryIterator missing(DirectoryIterator::Both, Pattern(L"nowhere") + os::kPathSeparator + L"*.*");
  EXPECT_FALSE(missing.Positioned());
  EXPECT_FALSE(missing.Next());
}

}  // namespace
