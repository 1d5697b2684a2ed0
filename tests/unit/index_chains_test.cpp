// Update chains: which links a component's walk takes, what the counting and fetching
// passes give, and which index files the source must hold.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "os/os.h"
#include "system/qualified_path.h"

#include "system/component_location.h"
#include "unit/support/device.h"
#include "unit/support/recording_ui.h"
#include "updates/index_chains.h"
#include "updates/package_signature.h"
#include "util/text.h"

namespace {

const std::wstring kSep(1, os::kPathSeparator);

TEST(IndexFileName, IsTheLowerCaseTypeText) {
  // The lower-case type name plus .xml, with its underscore kept.
  EXPECT_EQ(IndexFileName(SOFTWARE), L"software.xml");
  EXPECT_EQ(IndexFileName(LANGUAGE_PACKAGE), L"language_package.xml");
  EXPECT_EQ(IndexFileName(TAPFINDLE), L"tapfindle.xml");
}

TEST(VersionKey, MovesTheDateBehindThePreReleaseLabel) {
  struct Case {
    int major, minor;
    const char* label;
    const wchar_t* key;
  } cases[] = {{2, 5, "", L"2.05 2017-03-14"}, {2, 5, "beta", L"2.05 beta 2017-03-14"},
               {10, 123, "rc 2", L"10.123 rc 2 2017-03-14"}};
  // The key is major, a dot, the minor with at least two digits, then the label if there is one,
  // then the date as YYYY-MM-DD; 10.123 shows that the minor is not cut to two digits.
  for (const auto& c : cases) {
    SystemTime date;
    date.wYear = 2017;
    date.wMonth = 3;
    date.wDay = 14;
    CVersionInfo record;
    record.Version = std::make_unique<CVersionData>(c.major, c.minor, c.label, date);
    EXPECT_EQ(VersionKey(record), c.key);
  }
  CVersionInfo none;
  // A record without Version data gives an empty key.
  EXPECT_EQ(VersionKey(none), L"");
}

// One component of type SOFTWARE installed at 1.00 2020-01-01, and an index.
class Chain : public ::testing::Test {
 protected:
  void SetUp() override {
    TestUi().Reset();
    ClearTempFolderForTest();
    // Speech at major 1, minor 0, dated 2020-01-01, so its key is 1.00 2020-01-01.
    device.Install(device.Path(L"Speech"), L"Speech", L"SOFTWARE", 1, 0, L"2020-01-01");
    for (const char* name : {"a.upd", "b.upd", "c.upd"}) {
      // Each name is exactly five ASCII characters, copied one by one into a wide string.
      const std::wstring wide(name, name + 5);
      source.files[wide] = std::string("package ") + name;
      PutInTempFolder(L"sig-" + wide, source.files[wide]);
      // The signature is computed from a copy of the same bytes the source serves, so a link can
      // carry a matching value.
      signatures[wide] = PackageSignature(CUpdatePath(L"sig-" + wide).FullPathW);
    }
  }
  int Walk(const std::string& index, bool countOnly, bool* ok = nullptr) {
    PutInTempFolder(L"software.xml", index);
    // count starts at -1, so a walk that never writes it shows up.
    std::int32_t count = -1;
    const bool result =
        source.CheckComponent(device.Path(L"Speech") + kSep + L"Version.xml", L"Speech", &count, countOnly);
    if (ok != nullptr) *ok = result;
    return count;
  }
  Link L(const wchar_t* from, const wchar_t* to, const wchar_t* file) {
    // Builds a link whose signature matches the named package.
    return {from, to, file, signatures[file]};
  }

  TestDevice device;
  MapSource source;
  std::map<std::wstring, std::wstring> signatures;
};

TEST_F(Chain, LinksInOrderAndReversed) {
  const auto A = L"1.00 2020-01-01", B = L"1.01 2020-02-01", C = L"1.02 2020-03-01";
  // From 1.00 the walk takes A to B, then B to C: 2 links.
  EXPECT_EQ(Walk(IndexXml({{L"Speech", {L(A, B, L"a.upd"), L(B, C, L"b.upd")}}}), true), 2);
  // Reversed, B to C comes before the walk reaches B and is not gone back to, so only 1 link is
  // taken.
  EXPECT_EQ(Walk(IndexXml({{L"Speech", {L(B, C, L"b.upd"), L(A, B, L"a.upd")}}}), true), 1);
  EXPECT_EQ(Walk(IndexXml({{L"Speech", {L(B, C, L"b.upd")}}}), true), 0);  // already newest

  bool ok = false;
  // The fetching pass gives the same count and fetches the packages in chain order.
  EXPECT_EQ(Walk(IndexXml({{L"Speech", {L(A, B, L"a.upd"), L(B, C, L"b.upd")}}}), false, &ok), 2);
  EXPECT_TRUE(ok);
  EXPECT_EQ(source.FetchedPackages, (std::vector<std::wstring>{L"a.upd", L"b.upd"}));
  EXPECT_TRUE(source.fetched.size() == 2);
}

TEST_F(Chain, IdentifiersAndKeysCompareExactly) {
  const auto A = L"1.00 2020-01-01", B = L"1.01 2020-02-01";
  // Only the first entry with the id counts, even without a matching link.
  EXPECT_EQ(Walk(IndexXml({{L"Speech", {L(B, A, L"b.upd")}}, {L"Speech", {L(A, B, L"a.upd")}}}), true), 0);
  // Identifiers compare in exact letter case.
  EXPECT_EQ(Walk(IndexXml({{L"speech", {L(A, B, L"a.upd")}}}), true), 0);
  // Entries with other identifiers are skipped.
  EXPECT_EQ(Walk(IndexXml({{L"Other", {}}, {L"Speech", {L(A, B, L"a.upd")}}}), true), 1);
  // A leading space in from does not match the key.
  EXPECT_EQ(Walk(IndexXml({{L"Speech", {L(L" 1.00 2020-01-01", B, L"a.upd")}}}), true), 0);
  // A version element before the id is never seen.
  EXPECT_EQ(Walk("<updates><c><version><from>1.00 2020-01-01</from><to>x</to></version>"
                 "<id>Speech</id></c></updates>",
                 true),
            0);
  // Text between elements and unknown elements are skipped, and a link without to still counts.
  EXPECT_EQ(Walk("<updates>text<c><id>Speech</id><other/><version><from>1.00 2020-01-01</from></version>"
                 "</c></updates>",
                 true),
            1);
}

TEST_F(Chain, TextsAreDecodedInAnyEncodingTheParserDetects) {
  // Character references and CDATA in id, from and file; the file name reaches the fetch decoded.
  const std::string encoded =
      "<updates><c><id>&#83;pe&#x65;ch</id><version><from><![CDATA[1.00 2020-01-01]]></from><to>x</to>"
      "<update><file>a&#46;upd</file><signature>" + ToNarrow(signatures[L"a.upd"]) +
      "</signature></update></version><version><from>x</from><update><file><![CDATA[b.upd]]></file>"
      "<signature>" + ToNarrow(signatures[L"b.upd"]) + "</signature></update></version></c></updates>";
  bool ok = false;
  // The first link leads to x and the second starts from x, so both are taken.
  EXPECT_EQ(Walk(encoded, false, &ok), 2);
  EXPECT_TRUE(ok);
  EXPECT_EQ(source.FetchedPackages, (std::vector<std::wstring>{L"a.upd", L"b.upd"}));
  // UTF-16 with a byte-order mark.
  const auto A = L"1.00 2020-01-01", B = L"1.01 2020-02-01";
  EXPECT_EQ(Walk(Utf16Le(ToWide(IndexXml({{L"Speech", {L(A, B, L"a.upd")}}})), true), true), 1);
}

TEST_F(Chain, ASubfolderComponentIsKnownByItsFolderName) {
  // With SOFTWARE described at the root, each subfolder holds one component.
  device.Describe(SOFTWARE, device.Root());
  device.Install(device.Path(L"Folder"), L"Named", L"SOFTWARE", 1, 0, L"2020-01-01");
  const auto A = L"1.00 2020-01-01", B = L"1.01 2020-02-01";
  std::int32_t total = -1;
  PutInTempFolder(L"software.xml", IndexXml({{L"Named", {L(A, B, L"a.upd")}}}));
  EXPECT_TRUE(source.CheckAllComponents(&total, true));
  // The record's Name, Named, does not identify the component, so nothing is counted.
  EXPECT_EQ(total, 0);
  PutInTempFolder(L"software.xml", IndexXml({{L"Folder", {L(A, B, L"a.upd")}}}));
  EXPECT_TRUE(source.CheckAllComponents(&total, true));
  // The folder name does identify it.
  EXPECT_EQ(total, 1);
}

TEST_F(Chain, ALinkWithoutSignatureCountsThenFailsTheFetch) {
  const auto A = L"1.00 2020-01-01", B = L"1.01 2020-02-01", C = L"1.02 2020-03-01", D = L"1.03 2020-04-01";
  const std::string index =
      IndexXml({{L"Speech", {L(A, B, L"a.upd"), L(B, C, L"b.upd"), Link{C, D, L"c.upd", L""}}}});
  // The counting pass counts the unsigned link too.
  EXPECT_EQ(Walk(index, true), 3);
  bool ok = true;
  // The fetching pass stops at the unsigned link after fetching a.upd and b.upd, reporting a count
  // of 0 and a false result.
  EXPECT_EQ(Walk(index, false, &ok), 0);
  EXPECT_FALSE(ok);
  EXPECT_EQ(source.FetchedPackages, (std::vector<std::wstring>{L"a.upd", L"b.upd"}));
}

TEST_F(Chain, UnreadableRecordsAndIndexesCountZero) {
  const auto A = L"1.00 2020-01-01", B = L"1.01 2020-02-01";
  // An index with another root element, an empty index, and text that is not XML all give 0.
  EXPECT_EQ(Walk("<notupdates/>", true), 0);
  EXPECT_EQ(Walk("<updates/>", true), 0);
  EXPECT_EQ(Walk("not xml", true), 0);
  std::int32_t count = -1;
  PutInTempFolder(L"software.xml", IndexXml({{L"Speech", {L(A, B, L"a.upd")}}}));
  // A missing Version.xml is not an error: the call returns true with a count of 0.
  EXPECT_TRUE(source.CheckComponent(device.Path(L"Missing") + kSep + L"Version.xml", L"Missing", &count, true));
  EXPECT_EQ(count, 0);
  // A component of type UNKNOWN: its index is never fetched.
  device.Install(device.Path(L"Odd"), L"Odd", L"UNKNOWN", 1, 0, L"2020-01-01");
  PutInTempFolder(L"unknown.xml", IndexXml({{L"Odd", {L(A, B, L"a.upd")}}}));
  EXPECT_TRUE(source.CheckComponent(device.Path(L"Odd") + kSep + L"Version.xml", L"Odd", &count, true));
  EXPECT_EQ(count, 0);
}

// Each EYEGAZE package fetched assigns the drive-removal flag: true only from a USB
// source on Windows older than 8 (the Linux host counts as 8 or later; Wine reports the
// version it is set to). Packages of other types leave the flag as it was.
TEST_F(Chain, DriveRemovalFlagFollowsEachEyegazePackage) {
  device.Install(device.Path(L"Gaze"), L"Gaze", L"EYEGAZE", 1, 0, L"2020-01-01");
  // Gaze's link is in eyegaze.xml and Speech's in software.xml, each leading from the installed
  // key to 2, so every case fetches exactly one package.
  PutInTempFolder(L"eyegaze.xml", IndexXml({{L"Gaze", {L(L"1.00 2020-01-01", L"2", L"a.upd")}}}));
  PutInTempFolder(L"software.xml", IndexXml({{L"Speech", {L(L"1.00 2020-01-01", L"2", L"b.upd")}}}));
  // Taken from the running system, so one table holds on each platform.
  const bool olderThan8 = !os::IsWindows8OrLater();
  const struct {
    const wchar_t* component;
    bool network;
    bool before;
    bool after;
  } cases[] = {
      {L"Gaze", false, false, olderThan8}, {L"Gaze", false, true, olderThan8},
      {L"Gaze", true, true, false},        {L"Gaze", true, false, false},
      {L"Speech", false, true, true},      {L"Speech", false, false, false},
      {L"Speech", true, true, true},
  };
  for (const auto& c : cases) {
    source.network = c.network;
    // before presets the flag, so each case shows whether the fetch assigned it or left it alone.
    source.NeedsDriveRemoval = c.before;
    std::int32_t count = 0;
    EXPECT_TRUE(source.CheckComponent(device.Path(c.component) + kSep + L"Version.xml", c.component, &count, false));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(source.NeedsDriveRemoval, c.after)
        << ToNarrow(c.component) << (c.network ? " from the network" : " from USB") << ", before " << c.before;
  }
}

TEST_F(Chain, AllComponentsOfEveryKindOfLocation) {
  // SOFTWARE: one subfolder per component (plus a stray file and a dot folder);
  // VOICE: a single folder holding the Version.xml, identified by its Name.
  device.Describe(SOFTWARE, device.Root());
  WriteBytes(std::filesystem::path(device.Path(L"stray.txt")), "x");
  std::filesystem::create_directories(std::filesystem::path(device.Path(L".hidden")));
  // The VOICE component Anna at 3.01 beta, whose key 3.01 beta 2019-05-05 matches the voice index
  // link.
  device.Install(device.Path(L"VoiceData"), L"Anna", L"VOICE", 3, 1, L"2019-05-05", L"beta");
  device.Describe(VOICE, device.Path(L"unused"), device.Path(L"VoiceData"));
  PutInTempFolder(L"software.xml", IndexXml({{L"Speech", {L(L"1.00 2020-01-01", L"1.01 2020-02-01", L"a.upd")}}}));
  PutInTempFolder(L"voice.xml", IndexXml({{L"Anna", {L(L"3.01 beta 2019-05-05", L"3.02 2019-06-01", L"c.upd")}}}));

  std::int32_t total = -1;
  // The counting pass finds one link for each of the two components and fetches nothing.
  EXPECT_TRUE(source.CheckAllComponents(&total, true));
  EXPECT_EQ(total, 2);
  EXPECT_TRUE(source.fetched.empty());
  // A null total is accepted in the fetching pass.
  EXPECT_TRUE(source.CheckAllComponents(nullptr, false));
  EXPECT_EQ(source.FetchedPackages, (std::vector<std::wstring>{L"a.upd", L"c.upd"}));

  // Without c.upd in the source, the voice fetch fails.
  source.files.erase(L"c.upd");
  total = 77;
  EXPECT_FALSE(source.CheckAllComponents(&total, false));
  EXPECT_EQ(total, 77);  // untouched on failure
}

TEST_F(Chain, NothingInstalledCountsZero) {
  std::int32_t total = -1;
  // With no location described in this test and no index put in the temporary folder, the call
  // succeeds with a total of 0.
  EXPECT_TRUE(source.CheckAllComponents(&total, true));
  EXPECT_EQ(total, 0);
}

class Indexes : public Chain {
 protected:
  void SetUp() override {
    Chain::SetUp();
    tool = ReadBytes(std::filesystem::path(Sample(L"BXUpdateTool.exe")));
    // Only this sample passes the tool check; the variants whose description differs fail below.
    source.files[L"BXUpdateTool.exe"] = tool;
    // Every index type from SOFTWARE up to, but not including, UNKNOWN starts as an empty but
    // well-formed updates element.
    for (int t = SOFTWARE; t < UNKNOWN; ++t) source.files[IndexFileName(static_cast<ComponentType>(t))] = "<updates/>";
  }
  static std::wstring Sample(const std::wstring& name) {
    const char* dir = std::getenv("TALVEX_TEST_EXECUTABLES");
    EXPECT_NE(dir, nullptr) << "run the tests through ctest";
    return std::wstring(dir, dir + std::strlen(dir)) + kSep + name;
  }
  std::string tool;
};

TEST_F(Indexes, PlatformAndVoiceMayBeMissingOrBroken) {
  // With everything valid, FetchIndexes succeeds and fetches the tool before any index.
  EXPECT_TRUE(source.FetchIndexes());
  EXPECT_EQ(source.fetched.size(), 18u);  // the tool, then 17 indexes
  EXPECT_EQ(source.fetched[0], L"BXUpdateTool.exe");
  EXPECT_EQ(source.fetched[17], L"tapfindle.xml");

  // Broken optional indexes are passed over; the required ones after them are still checked.
  source.files.erase(L"platform.xml");
  source.files[L"voice.xml"] = "<update/>";
  source.fetched.clear();
  EXPECT_TRUE(source.FetchIndexes());
  EXPECT_EQ(source.fetched.back(), L"tapfindle.xml");
  // A broken installer.xml fails the whole fetch, and fetching stops there.
  source.files[L"installer.xml"] = "<update/>";
  EXPECT_FALSE(source.FetchIndexes());
  EXPECT_EQ(source.fetched.back(), L"installer.xml");
}

TEST_F(Indexes, AnyOtherIndexOrTheToolMustBeThere) {
  // Not well-formed, or well-formed with another top-level element.
  for (const char* index : {"<updates>", "<update/>", "<Updates/>", "<list><updates/></list>"}) {
    source.files[L"icons.xml"] = index;
    source.fetched.clear();
    EXPECT_FALSE(source.FetchIndexes()) << index;
    EXPECT_EQ(source.fetched.back(), L"icons.xml") << index;  // the rest is not fetched
  }

  // A tool whose FileDescription differs is refused right after it is fetched, so no index is
  // fetched.
  const std::pair<const wchar_t*, const wchar_t*> tools[] = {
      {L"tool-other-case.exe", L"other letter case"},
      {L"tool-german-only.exe", L"strings of another language only"},
      {L"tool-other-description.exe", L"another description"}};
  for (const auto& [file, why] : tools) {
    source.files[L"BXUpdateTool.exe"] = ReadBytes(std::filesystem::path(Sample(file)));
    source.fetched.clear();
    EXPECT_FALSE(source.FetchIndexes()) << why;
    EXPECT_EQ(source.fetched.size(), 1u) << why;
  }
  source.files.erase(L"BXUpdateTool.exe");
  // A source without the tool fails too.
  EXPECT_FALSE(source.FetchIndexes());
}

}  // namespace
