// Entries copied out of zip archives made by Info-ZIP and by Python, the clearing of the
// temporary folder, and the USB source reading an archive on a removable drive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include "os/os.h"
#include "sources/usb_update.h"
#include "system/beta_marker.h"
#include "system/qualified_path.h"
#include "unit/support/device.h"
#include "unit/support/recording_ui.h"
#include "updates/archive_extraction.h"
#include "updates/package_signature.h"
#include "updates/temp_folder_clearing.h"

namespace {

const std::wstring kSep(1, os::kPathSeparator);

std::wstring Archive(const std::wstring& name) {
  const char* dir = std::getenv("TALVEX_TEST_ARCHIVES");
  EXPECT_NE(dir, nullptr) << "run the tests through ctest";
  // Without TALVEX_TEST_ARCHIVES the bare name is returned after the recorded failure, so a case
  // then fails on a missing file instead of dereferencing null.
  return dir == nullptr ? name : std::wstring(dir, dir + std::strlen(dir)) + kSep + name;
}

// One extraction case: the entry name to look up, whether extraction should succeed, and, on
// success, the exact bytes and whether the output must carry the read-only attribute.
struct Extraction {
  const char* name;
  const wchar_t* archive;
  std::wstring entry;
  bool ok;
  std::string content;  // expected bytes when ok
  bool readOnly;
};

class Extract : public ::testing::TestWithParam<Extraction> {
 protected:
  void SetUp() override { TestUi().Reset(); }
  void TearDown() override {
    // Gives the output normal attributes again after the read-only cases, before the temporary
    // folder goes.
    os::SetAttributes(target.File(L"out.bin"), os::kAttributeNormal);
  }
  TempDir target;
};

TEST_P(Extract, CopiesTheFirstMatchingEntryWhole) {
  const Extraction& c = GetParam();
  const std::wstring out = target.File(L"out.bin");
  EXPECT_EQ(ExtractArchiveEntry(Archive(c.archive), c.entry, out), c.ok);
  // A failed extraction must leave no output file at all.
  EXPECT_EQ(std::filesystem::exists(std::filesystem::path(out)), c.ok);
  if (c.ok) {
    EXPECT_EQ(ReadBytes(std::filesystem::path(out)), c.content);
    EXPECT_EQ((os::AttributesOf(out) & os::kAttributeReadOnly) != 0, c.readOnly);
  }
}

// Each case names its own test. Lookups match the whole stored path in any letter case, so
// deep.upd without its folder finds nothing, and when two entries match, the first is copied. Name
// lengths: 1019 + 4 = 1023 characters succeeds, while 1020 + 3 = 1023 characters that are only the
// start of a longer stored name fails, as does a 5 + 1100 + 4 = 1109 character name, so names are
// compared in full. A damaged entry does not stop a later entry from being found.
INSTANTIATE_TEST_SUITE_P(
    Archives, Extract,
    ::testing::Values(
        Extraction{"deflated_any_case", L"infozip.zip", L"readme.txt", true, [] {
                     std::string s;
                     // 500 copies of the 8-byte line give 4000 bytes.
                     for (int i = 0; i < 500; ++i) s += "read me\n";
                     return s;
                   }(), false},
        Extraction{"stored", L"infozip.zip", L"stored.bin", true, Pattern(70000), false},
        Extraction{"under_a_folder_by_whole_name", L"infozip.zip", L"PKG/Deep.upd", true, Pattern(150000), false},
        Extraction{"folder_part_required", L"infozip.zip", L"deep.upd", false, "", false},
        Extraction{"zero_bytes", L"infozip.zip", L"empty.bin", true, "", false},
        Extraction{"read_only_infozip", L"infozip.zip", L"readonly.upd", true, "read only package", true},
        Extraction{"read_only_python", L"python.zip", L"ro.upd", true, "marked read-only", true},
        Extraction{"first_of_two_names", L"python.zip", L"case.UPD", true, "first of two", false},
        Extraction{"not_found", L"python.zip", L"missing.upd", false, "", false},
        Extraction{"name_longer_than_the_buffer", L"python.zip",
                   L"long/" + std::wstring(1100, L'n') + L".upd", false, "", false},
        Extraction{"name_of_1023_bytes", L"python.zip", std::wstring(1019, L'b') + L".upd", true,
                   "name of 1023 bytes", false},
        Extraction{"first_1023_bytes_of_a_longer_name", L"python.zip", std::wstring(1020, L'c') + L".up", false,
                   "", false},
        Extraction{"damaged_deflate_stream", L"damaged.zip", L"broken.upd", false, "", false},
        Extraction{"invalid_deflate_block_after_good_ones", L"inflate.zip", L"bad-block.upd", false, "", false},
        Extraction{"deflate_stream_cut_short", L"inflate.zip", L"cut-short.upd", false, "", false},
        Extraction{"whole_stream_of_the_same_data", L"inflate.zip", L"whole.upd", true, [] {
                     std::string s;
                     // 20000 copies of the 19-byte phrase give 380000 bytes.
                     for (int i = 0; i < 20000; ++i) s += "compressible text, ";
                     return s;
                   }(), false},
        Extraction{"after_a_damaged_entry", L"damaged.zip", L"fine.upd", true, "fine", false},
        Extraction{"not_an_archive", L"not-a-zip.zip", L"x", false, "", false},
        Extraction{"missing_archive", L"nowhere.zip", L"x", false, "", false}),
    [](const ::testing::TestParamInfo<Extraction>& info) { return std::string(info.param.name); });

TEST(ExtractArchive, PumpsMessagesBetweenBlocksAndKeepsAReadOnlyTarget) {
  TestUi().Reset();
  TempDir target;
  const std::wstring out = target.File(L"deep.upd");
  // The entry is stored as PKG/Deep.upd, and a lower-case lookup still finds it.
  ASSERT_TRUE(ExtractArchiveEntry(Archive(L"infozip.zip"), L"pkg/deep.upd", out));
  // 65536 + 65536 + 18928 = 150000 bytes.
  EXPECT_EQ(TestUi().pumps, 3);  // 150000 bytes: three blocks of at most 64 KiB

  // This overwrites the output with python.zip's read-only entry, whose attribute is carried onto
  // the file.
  ASSERT_TRUE(ExtractArchiveEntry(Archive(L"python.zip"), L"ro.upd", out));
  // The read-only copy cannot be replaced: the old file stays.
  EXPECT_FALSE(ExtractArchiveEntry(Archive(L"infozip.zip"), L"pkg/deep.upd", out));
  EXPECT_EQ(ReadBytes(std::filesystem::path(out)), "marked read-only");
  // Restores normal attributes before the TempDir goes out of scope.
  os::SetAttributes(out, os::kAttributeNormal);
}

TEST(ClearTempFolder, DeletesFilesButNotReadOnlyOnesOrFolders) {
  // Starts from an empty temporary update folder.
  ClearTempFolderForTest();
  PutInTempFolder(L"a.upd", "a");
  PutInTempFolder(L"software.xml", "x");
  PutInTempFolder(L"Beta", "marker");
  // Only Beta is read-only, and that is what keeps it through the clearing.
  os::SetAttributes(CUpdatePath(L"Beta").FullPathW, os::kAttributeReadOnly);
  const std::filesystem::path folder(CUpdatePath().FullPathW);
  // A subfolder with a file inside shows that folders and their contents are left alone.
  std::filesystem::create_directories(folder / L"sub");
  WriteBytes(folder / L"sub" / L"inner.txt", "i");

  ClearTempFolder();

  std::set<std::wstring> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) left.insert(entry.path().filename().wstring());
  // a.upd and software.xml are removed; only the read-only file and the subfolder remain.
  EXPECT_EQ(left, (std::set<std::wstring>{L"Beta", L"sub"}));
  EXPECT_TRUE(std::filesystem::exists(folder / L"sub" / L"inner.txt"));
  ClearTempFolderForTest();
}

TEST(BetaMarker, WrittenOnceForAPreReleaseAndKeptByTheClearing) {
  ClearTempFolderForTest();
  TestDevice device;
  device.Describe(SOFTWARE, device.Path(L"Software"));
  // SOFTWARE version 2.00 with the pre-release label beta1.
  device.Install(device.Path(L"Software"), L"Speech", L"SOFTWARE", 2, 0, L"2020-01-01", L"beta1");
  RecordBetaChannel();
  const std::wstring marker = CUpdatePath(L"Beta").FullPathW;
  EXPECT_EQ(ReadBytes(std::filesystem::path(marker)), "You just had to look, didn't you?\r\n");
  // The marker is read-only, so the ClearTempFolder call below leaves it.
  EXPECT_NE(os::AttributesOf(marker) & os::kAttributeReadOnly, 0u);
  ClearTempFolder();
  EXPECT_TRUE(BetaMarkerExists());
  ClearTempFolderForTest();

  // After the folder is emptied, the same component without a label records no marker.
  device.Install(device.Path(L"Software"), L"Speech", L"SOFTWARE", 2, 0, L"2020-01-01", L"");
  RecordBetaChannel();
  EXPECT_FALSE(BetaMarkerExists());
  // A folder named Beta counts as the marker.
  std::filesystem::create_directories(std::filesystem::path(marker));
  EXPECT_TRUE(BetaMarkerExists());
  ClearTempFolderForTest();
}

TEST(UsbFetch, LogsALineWhenTheLastComponentHoldsUpdAsWritten) {
  ClearTempFolderForTest();
  USBUpdate usb;
  // FetchFile reads from whatever archive path is set; Open is never called here.
  usb.UpdateFilePath = std::make_unique<std::wstring>(Archive(L"python.zip"));
  // Each fetch succeeds, and only the log line depends on the name: a lower-case .upd in the last
  // path component logs, even in the middle of x.upd.bin, while X.UPD and a .upd in a folder part
  // do not.
  const struct {
    const wchar_t* name;
    const wchar_t* log;
  } cases[] = {
      {L"x.upd.bin", L"\r\nLoading x.upd.bin... Ok"},
      {L"X.UPD", L""},
      {L"pkg.upd/x.bin", L""},
  };
  for (const auto& c : cases) {
    TestUi().Reset();
    // With nullptr no signature is given and the fetch succeeds; a wrong signature makes it fail,
    // as the UsbSource test shows.
    EXPECT_TRUE(usb.FetchFile(c.name, nullptr));
    EXPECT_EQ(TestUi().log, c.log) << testing::PrintToString(c.name);
  }
  ClearTempFolderForTest();
}

// Two removable drives, the first before the second in the order drives are searched,
// without archives at the start and end of each test: on the Linux host two folders
// presented through its test hook, under Wine the test prefix's removable drives E: and
// F: (scripts/lib/wine.sh).
class UsbSource : public ::testing::Test {
 protected:
  void SetUp() override {
    TestUi().Reset();
    ClearTempFolderForTest();
#ifdef _WIN32
    first = L"E:\\";
    second = L"F:\\";
#else
    // On the host, the two drives are temporary folders listed in order in
    // TALVEX_TEST_REMOVABLE_MEDIA, separated by a colon, for as long as the ScopedEnv lives.
    first = driveC.path().wstring() + kSep;
    second = driveE.path().wstring() + kSep;
    media = std::make_unique<ScopedEnv>("TALVEX_TEST_REMOVABLE_MEDIA",
                                        driveC.path().wstring() + L":" + driveE.path().wstring());
#endif
    // Starts from drives that hold none of the archive names, whatever an earlier run left.
    RemoveArchives();
  }
  void TearDown() override {
    RemoveArchives();
    ClearTempFolderForTest();
  }
  void RemoveArchives() {
    for (const std::wstring& root : {first, second}) {
      // remove returns false for a path that does not exist, so absent names need no check.
      for (const wchar_t* name : kNames) std::filesystem::remove(std::filesystem::path(root + name));
    }
  }
  void Put(const wchar_t* archive, const std::wstring& path) {
    // Overwrites an archive already there, so a test can put another archive under a name it used
    // before.
    std::filesystem::copy_file(std::filesystem::path(Archive(archive)), std::filesystem::path(path),
                               std::filesystem::copy_options::overwrite_existing);
  }

  // The archive names, most preferred first.
  static constexpr const wchar_t* kNames[] = {L"Talvex.update", L"Talvex.zip", L"Talvex.update.zip"};
#ifndef _WIN32
  TempDir driveC, driveE;
  std::unique_ptr<ScopedEnv> media;
#endif
  std::wstring first, second;
};

TEST_F(UsbSource, TakesTheFirstDriveAndOnItTheMostPreferredName) {
  std::vector<std::wstring> roots;
  USBUpdate::FindRemovableDrives(&roots);
  const auto at = [&roots](const std::wstring& root) { return std::find(roots.begin(), roots.end(), root); };
  ASSERT_NE(at(first), roots.end());
  // The order in roots is the search order, so the first drive must come before the second.
  EXPECT_LT(at(first), at(second));

  USBUpdate usb;
  // With no archive on either drive, Open fails.
  EXPECT_FALSE(usb.Open());
  // All three names go on the second drive. Each Open takes the most preferred name present, so
  // removing the names one by one walks down kNames.
  for (const wchar_t* name : kNames) Put(L"python.zip", second + name);
  for (const wchar_t* name : kNames) {
    ASSERT_TRUE(usb.Open());
    EXPECT_EQ(*usb.UpdateFilePath, second + name);
    std::filesystem::remove(std::filesystem::path(second + name));
  }
  EXPECT_FALSE(usb.Open());
  EXPECT_EQ(*usb.UpdateFilePath, second + L"Talvex.update.zip");  // kept from the last success

  // The first drive now holds only the least preferred name and the second drive the most
  // preferred one; the drive order wins over the name order.
  Put(L"python.zip", second + L"Talvex.update");
  Put(L"infozip.zip", first + L"Talvex.update.zip");
  ASSERT_TRUE(usb.Open());
  ASSERT_EQ(*usb.UpdateFilePath, first + L"Talvex.update.zip");

  // The entry is given in another letter case and with its folder; the file lands in the update
  // folder under its last component, deep.upd.
  EXPECT_TRUE(usb.FetchFile(L"pkg/deep.upd", nullptr));
  EXPECT_EQ(ReadBytes(std::filesystem::path(CUpdatePath(L"deep.upd").FullPathW)), Pattern(150000));
  // A name that climbs out with .. is refused without a log line, as the expected log shows.
  EXPECT_FALSE(usb.FetchFile(L"..\\x.upd", nullptr));
  EXPECT_FALSE(usb.FetchFile(L"missing.upd", nullptr));
  const std::wstring wrong(64, L'A');
  // A 64-character signature that does not match: the fetch fails, but the extracted file stays in
  // the update folder.
  EXPECT_FALSE(usb.FetchFile(L"readonly.upd", wrong.c_str()));
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(CUpdatePath(L"readonly.upd").FullPathW)));
  EXPECT_TRUE(usb.FetchFile(L"stored.bin", nullptr));  // no log line without ".upd"
  // Three log lines, in fetch order; the refused .. name and stored.bin add none.
  EXPECT_EQ(TestUi().log, L"\r\nLoading deep.upd... Ok\r\nLoading missing.upd... Failed"
                          L"\r\nLoading readonly.upd... Failed");
  os::SetAttributes(CUpdatePath(L"readonly.upd").FullPathW, os::kAttributeNormal);
}

TEST_F(UsbSource, RemovalWaitEndsWhenTheArchiveGoes) {
  Put(L"python.zip", first + L"Talvex.zip");
  USBUpdate usb;
  ASSERT_TRUE(usb.Open());
  // The archive is gone before the wait starts.
  std::filesystem::remove(std::filesystem::path(first + L"Talvex.zip"));
  usb.WaitForDriveRemoval();
  // So the wait returns at once, with no message shown and no message pumping.
  EXPECT_TRUE(TestUi().messages.empty());
  EXPECT_EQ(TestUi().pumps, 0);
}

}  // namespace
