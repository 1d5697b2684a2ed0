// Version.xml files: what Load makes of hand-written files, the exact bytes Save writes,
// round trips, and files that cannot be replaced.
#include <gtest/gtest.h>

#include "build_settings.h"
#include "os/os.h"
#include "platform/version_info.h"
#include "unit/support/dates.h"
#include "unit/support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Body joins the three pieces unchanged inside a root that carries the format attribute
// "1.05_2014-07-07", so passing "" for a piece leaves that element out entirely. For example,
// Body(kSpeech, kData, "") has no PrerequisiteData, and Load rejects it.
std::string Body(const std::string& identity, const std::string& versionData,
                 const std::string& prerequisites) {
  return "<VersionInfo version=\"1.05_2014-07-07\">" + identity + versionData + prerequisites +
         "</VersionInfo>";
}

// The type text here is lower case. The utf8_without_bom case still expects SOFTWARE, and the
// UTF-16 case spells it "SOFTWARE", so type names match regardless of case.
const std::string kSpeech = "<Name>Speech</Name><Type>software</Type><PartNumber>P-7</PartNumber>";
// Major 2 and minor 3 print as "2.03", with the minor padded to two digits. The empty PreRelease
// adds nothing to the version string.
const std::string kData =
    "<VersionData><MajorVersion>2</MajorVersion><MinorVersion>3</MinorVersion>"
    "<Date>2018-01-31</Date><PreRelease></PreRelease></VersionData>";
// A self-closing element counts as present. Only leaving PrerequisiteData out makes Load fail.
const std::string kNoPrerequisites = "<PrerequisiteData/>";

// Each case is one hand-written file and what Load must report for it: its result, the Type left
// behind, and optionally the version text.
struct LoadCase {
  const char* name;
  std::string xml;
  // Expected return value of Load.
  bool loads;
  // Expected Type even when Load fails. It is UNKNOWN when there is no usable root and TYPE_COUNT
  // when the type text names no kind.
  ComponentType type;
  const wchar_t* version;  // GetVersionString, or null when none is expected
};

class LoadVersionXml : public ::testing::TestWithParam<LoadCase> {};

// Every case gets its own temporary folder, so cases never see each other's files.
TEST_P(LoadVersionXml, FollowsTheIdentityAndElementRules) {
  const LoadCase& c = GetParam();
  TempDir dir;
  WriteBytes(dir.path() / L"Version.xml", c.xml);
  // The second constructor argument does not stand in for a missing Name element:
  // software_without_name still fails with it.
  CVersionInfo record(dir.File(L"Version.xml"), L"folder-name");
  EXPECT_EQ(record.Load(), c.loads);
  EXPECT_EQ(record.Type, c.type);
  // The version text is checked only where a case expects one. Failing loads leave it unchecked.
  if (c.version != nullptr) {
    wchar_t text[261] = {};
    // A positive result means text was written into the 261-wide buffer.
    EXPECT_GT(record.GetVersionString(text, 261), 0);
    EXPECT_STREQ(text, c.version);
  }
}

// These cases pin down the rules. VersionData and PrerequisiteData must both be present. SOFTWARE
// needs a Name, but MAP does not. Unknown type text fails with TYPE_COUNT, while an empty Type
// element loads as UNKNOWN. Numbers read like stream extraction: "12abc" gives 12, "abc" gives 0
// and " 7 " gives 7. A missing minor prints 00, and a date with slashes prints 0000-00-00.
// "2018-1-5" is padded to 2018-01-05, and a PreRelease follows after a space. Children may come in
// any order.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadVersionXml,
    ::testing::Values(
        LoadCase{"utf8_without_bom", Body(kSpeech, kData, kNoPrerequisites), true, SOFTWARE,
                 L"2.03 2018-01-31"},
        LoadCase{"utf8_with_declaration",
                 "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + Body(kSpeech, kData, kNoPrerequisites),
                 true, SOFTWARE, L"2.03 2018-01-31"},
        LoadCase{"utf16_with_bom",
                 Utf16Le(L"<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<VersionInfo><Name>Speech</Name>"
                         L"<Type>SOFTWARE</Type><VersionData><MajorVersion>2</MajorVersion>"
                         L"<MinorVersion>3</MinorVersion><Date>2018-01-31</Date></VersionData>"
                         L"<PrerequisiteData></PrerequisiteData></VersionInfo>",
                         true),
                 true, SOFTWARE, L"2.03 2018-01-31"},
        LoadCase{"no_prerequisite_data", Body(kSpeech, kData, ""), false, SOFTWARE, nullptr},
        LoadCase{"no_version_data", Body(kSpeech, "", kNoPrerequisites), false, SOFTWARE, nullptr},
        LoadCase{"no_root", "<Other/>", false, UNKNOWN, nullptr},
        LoadCase{"not_xml", "<VersionInfo>", false, UNKNOWN, nullptr},
        LoadCase{"empty_file", "", false, UNKNOWN, nullptr},
        LoadCase{"map_without_name", Body("<Type>MAP</Type>", kData, kNoPrerequisites), true, MAP,
                 L"2.03 2018-01-31"},
        LoadCase{"software_without_name", Body("<Type>SOFTWARE</Type>", kData, kNoPrerequisites),
                 false, SOFTWARE, nullptr},
        LoadCase{"name_without_type", Body("<Name>N</Name>", kData, kNoPrerequisites), true, UNKNOWN,
                 L"2.03 2018-01-31"},
        LoadCase{"unknown_type_text", Body("<Name>N</Name><Type>BANANA</Type>", kData, kNoPrerequisites),
                 false, TYPE_COUNT, nullptr},
        LoadCase{"empty_type_element", Body("<Name>N</Name><Type></Type>", kData, kNoPrerequisites),
                 true, UNKNOWN, nullptr},
        LoadCase{"odd_numbers",
                 Body("<Name>N</Name>",
                      "<VersionData><MajorVersion>12abc</MajorVersion><Date>2018/01/31</Date>"
                      "<PreRelease>rc2</PreRelease></VersionData>",
                      kNoPrerequisites),
                 true, UNKNOWN, L"12.00 0000-00-00 rc2"},
        LoadCase{"letters_only_major",
                 Body("<Name>N</Name>",
                      "<VersionData><MajorVersion>abc</MajorVersion><MinorVersion> 7 </MinorVersion>"
                      "<Date>2018-1-5</Date></VersionData>",
                      kNoPrerequisites),
                 true, UNKNOWN, L"0.07 2018-01-05"},
        LoadCase{"children_in_any_order",
                 "<VersionInfo><PrerequisiteData/>" + kData + "<Type>ICONS</Type><Name>I</Name></VersionInfo>",
                 true, ICONS, L"2.03 2018-01-31"}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// A missing file and a record built without any path both give false rather than an error.
TEST(LoadVersionXmlFile, MissingFileOrPathGivesFalse) {
  TempDir dir;
  CVersionInfo missing(dir.File(L"Version.xml"));
  EXPECT_FALSE(missing.Load());
  CVersionInfo noPath;
  EXPECT_FALSE(noPath.Load());
}

// Every element child of PrerequisiteData counts, whatever its tag (the "Other" entry is read
// too), in file order. An unrecognised type in a prerequisite does not fail the load, and a
// prerequisite may lack VersionData.
TEST(LoadVersionXmlFile, ReadsEveryPrerequisiteChildInOrder) {
  TempDir dir;
  WriteBytes(dir.path() / L"Version.xml",
             Body(kSpeech, kData,
                  "<PrerequisiteData>"
                  "<Prerequisite><Name>A</Name><Type>VOICE</Type><VersionData><MajorVersion>1</MajorVersion>"
                  "<MinorVersion>2</MinorVersion><Date>2001-02-03</Date></VersionData></Prerequisite>"
                  "<Prerequisite><Name>B</Name><Type>MAP</Type></Prerequisite>"
                  "<Other><Name>C</Name><Type>BANANA</Type><VersionData/></Other>"
                  "</PrerequisiteData>"));
  CVersionInfo record(dir.File(L"Version.xml"));
  ASSERT_TRUE(record.Load());
  // PrerequisiteCount is kept equal to the vector's size.
  EXPECT_EQ(record.PrerequisiteCount, 3);
  ASSERT_EQ(record.Prerequisites.size(), 3u);
  EXPECT_EQ(record.Prerequisites[0].Name, L"A");
  EXPECT_EQ(record.Prerequisites[0].Type, VOICE);
  wchar_t text[64] = {};
  record.Prerequisites[0].GetVersionString(text, 64);
  EXPECT_STREQ(text, L"1.02 2001-02-03");
  EXPECT_EQ(record.Prerequisites[1].Name, L"B");
  EXPECT_EQ(record.Prerequisites[1].Type, MAP);
  EXPECT_EQ(record.Prerequisites[2].Name, L"C");
  // The unknown "BANANA" type is kept as TYPE_COUNT inside the list.
  EXPECT_EQ(record.Prerequisites[2].Type, TYPE_COUNT);
  // The root attribute "1.05_2014-07-07" gives minor 5 and year 2014, so the format version is
  // filled in alongside the prerequisites.
  EXPECT_EQ(record.FormatVersion->MinorVersion, 5);
  EXPECT_EQ(record.FormatVersion->Date.Value.wYear, 2014);
}

// Only element children are prerequisites. Comments and processing instructions between them are
// skipped and do not change the count.
TEST(LoadVersionXmlFile, CommentsAndProcessingInstructionsAreNoPrerequisites) {
  TempDir dir;
  WriteBytes(dir.path() / L"Version.xml",
             Body(kSpeech, kData,
                  "<PrerequisiteData><!-- a note --><?tool setting?>"
                  "<Prerequisite><Name>A</Name><Type>VOICE</Type></Prerequisite><!-- another --></PrerequisiteData>"));
  CVersionInfo record(dir.File(L"Version.xml"));
  ASSERT_TRUE(record.Load());
  EXPECT_EQ(record.PrerequisiteCount, 1);
  ASSERT_EQ(record.Prerequisites.size(), 1u);
  EXPECT_EQ(record.Prerequisites[0].Name, L"A");
}

// The format attribute reads as major.minor_date. A three-digit minor, or '-' in place of '_',
// zeroes everything. Text after a full date is dropped. A non-date after '_' keeps major and minor
// but zeroes the date.
TEST(LoadVersionXmlFile, ReadsTheFormatVersionAttribute) {
  const struct {
    const char* root;  // the root element's start tag
    int major, minor, year, month, day;
  } cases[] = {
      {"<VersionInfo version=\"1.05_2014-07-07\">", 1, 5, 2014, 7, 7},
      {"<VersionInfo version=\"3.5_2020-12-31\">", 3, 5, 2020, 12, 31},
      {"<VersionInfo>", 0, 0, 0, 0, 0},
      {"<VersionInfo version=\"\">", 0, 0, 0, 0, 0},
      {"<VersionInfo version=\"1.123_2014-07-07\">", 0, 0, 0, 0, 0},  // the minor version has two digits at most
      {"<VersionInfo version=\"1.05-2014-07-07\">", 0, 0, 0, 0, 0},
      {"<VersionInfo version=\"1.05_2014-07-07_beta more\">", 1, 5, 2014, 7, 7},  // text after the date is ignored
      {"<VersionInfo version=\"1.05_2014-07-07x\">", 1, 5, 2014, 7, 7},
      {"<VersionInfo version=\"1.05_July\">", 1, 5, 0, 0, 0},
  };
  // Each case writes into a fresh folder, so no file from an earlier case is read.
  for (const auto& c : cases) {
    TempDir dir;
    WriteBytes(dir.path() / L"Version.xml", c.root + kSpeech + kData + kNoPrerequisites + "</VersionInfo>");
    CVersionInfo record(dir.File(L"Version.xml"));
    EXPECT_TRUE(record.Load()) << c.root;  // the attribute never decides the load
    // FormatVersion exists after every successful load, even with no attribute, in which case it
    // holds zeros.
    ASSERT_TRUE(record.FormatVersion) << c.root;
    const CVersionData& format = *record.FormatVersion;
    EXPECT_EQ(format.MajorVersion, c.major) << c.root;
    EXPECT_EQ(format.MinorVersion, c.minor) << c.root;
    EXPECT_EQ(format.Date.Value.wYear, c.year) << c.root;
    EXPECT_EQ(format.Date.Value.wMonth, c.month) << c.root;
    EXPECT_EQ(format.Date.Value.wDay, c.day) << c.root;
  }
}

// A second Load resets every field rather than merging. The second file has no Type, PartNumber,
// minor, date, prerequisites or format attribute, so all of these come back empty or zero.
TEST(LoadVersionXmlFile, ASecondLoadReplacesWhatTheFirstSet) {
  TempDir dir;
  WriteBytes(dir.path() / L"first.xml",
             Body(kSpeech, kData,
                  "<PrerequisiteData><Prerequisite><Name>A</Name></Prerequisite>"
                  "<Prerequisite><Name>B</Name></Prerequisite></PrerequisiteData>"));
  WriteBytes(dir.path() / L"second.xml",
             "<VersionInfo><Name>Other</Name><VersionData><MajorVersion>4</MajorVersion></VersionData>"
             "<PrerequisiteData/></VersionInfo>");
  CVersionInfo record(dir.File(L"first.xml"));
  ASSERT_TRUE(record.Load());
  ASSERT_EQ(record.PrerequisiteCount, 2);

  // FilePath is public and is reread by each Load.
  record.FilePath = dir.File(L"second.xml");
  ASSERT_TRUE(record.Load());
  EXPECT_EQ(record.Name, L"Other");
  EXPECT_EQ(record.Type, UNKNOWN);
  EXPECT_EQ(record.PartNumber, L"");
  EXPECT_EQ(record.PrerequisiteCount, 0);
  wchar_t text[64] = {};
  record.GetVersionString(text, 64);
  // The missing minor and date print as 00 and 0000-00-00.
  EXPECT_STREQ(text, L"4.00 0000-00-00");
  ASSERT_TRUE(record.FormatVersion);
  EXPECT_EQ(record.FormatVersion->MajorVersion, 0);
  EXPECT_EQ(record.FormatVersion->Date.Value.wYear, 0);
}

// The record names "version.xml", but the file on disk is "Version.xml". This test runs on every
// platform, so on case-sensitive file systems Load must match the name without regard to case.
TEST(LoadVersionXmlFile, FindsTheFileRegardlessOfCase) {
  TempDir dir;
  WriteBytes(dir.path() / L"Version.xml", Body(kSpeech, kData, kNoPrerequisites));
  CVersionInfo record(dir.File(L"version.xml"));
  EXPECT_TRUE(record.Load());
}

// The header Save writes: a UTF-16 declaration, then the root with the format attribute, a default
// namespace and a schema location, both built from the settings' base. Each line ends in "\n", and
// children are indented by tabs.
std::wstring ExpectedFile(const std::wstring& identity, const std::wstring& prerequisites) {
  const std::wstring base = settings::kSchemaBaseUrl;
  return L"<?xml version=\"1.0\" encoding=\"utf-16\"?>\n"
         L"<VersionInfo version=\"1.05_2014-07-07\" xmlns=\"" + base + L"/xsd/Version\" "
         L"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         L"xsi:schemaLocation=\"xmlns " + base + L"/xsd/Version_1.05_2014-07-07.xsd\">\n" +
         identity + prerequisites + L"</VersionInfo>\n";
}

// Save escapes &, < and > in text and writes the type name in upper case. An empty PartNumber is
// written as an open and close pair. The minor 3 is written as plain "3", while the date is
// written as yyyy-mm-dd. The true flag asks Utf16Le for the FF FE byte order mark.
TEST(SaveVersionXml, WritesTheExactBytes) {
  TempDir dir;
  CVersionInfo record(dir.File(L"Version.xml"), L"Speech & <Co>");
  record.Type = SOFTWARE;
  record.Version = std::make_unique<CVersionData>(2, 3, "beta", Day(2018, 1, 31));
  record.Save();
  EXPECT_EQ(ReadBytes(dir.path() / L"Version.xml"),
            Utf16Le(ExpectedFile(L"\t<Name>Speech &amp; &lt;Co&gt;</Name>\n\t<Type>SOFTWARE</Type>\n"
                                 L"\t<PartNumber></PartNumber>\n\t<VersionData>\n"
                                 L"\t\t<MajorVersion>2</MajorVersion>\n\t\t<MinorVersion>3</MinorVersion>\n"
                                 L"\t\t<Date>2018-01-31</Date>\n\t\t<PreRelease>beta</PreRelease>\n"
                                 L"\t</VersionData>\n",
                                 L"\t<PrerequisiteData></PrerequisiteData>\n"),
                    true));
  // The "Version.xml.new" file Save writes through must not remain afterwards.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / L"Version.xml.new"));
}

// Save gives a record without a Version an empty one, so Version is set afterwards. It writes
// zeros and 0000-00-00, and TYPE_COUNT comes out as "UNKNOWN".
TEST(SaveVersionXml, ARecordWithoutVersionGetsAnEmptyOneAndUnknownTypeText) {
  TempDir dir;
  CVersionInfo record(dir.File(L"Version.xml"));
  record.Type = TYPE_COUNT;
  record.Save();
  ASSERT_TRUE(record.Version);
  EXPECT_EQ(ReadBytes(dir.path() / L"Version.xml"),
            Utf16Le(ExpectedFile(L"\t<Name></Name>\n\t<Type>UNKNOWN</Type>\n\t<PartNumber></PartNumber>\n"
                                 L"\t<VersionData>\n\t\t<MajorVersion>0</MajorVersion>\n"
                                 L"\t\t<MinorVersion>0</MinorVersion>\n\t\t<Date>0000-00-00</Date>\n"
                                 L"\t\t<PreRelease></PreRelease>\n\t</VersionData>\n",
                                 L"\t<PrerequisiteData></PrerequisiteData>\n"),
                    true));
}

// ExpectSameRecord compares identity and version field by field. Prerequisites, the count and
// FormatVersion are not compared here.
void ExpectSameRecord(const CVersionInfo& a, const CVersionInfo& b) {
  EXPECT_EQ(a.Type, b.Type);
  EXPECT_EQ(a.Name, b.Name);
  EXPECT_EQ(a.PartNumber, b.PartNumber);
  ASSERT_TRUE(a.Version && b.Version);
  EXPECT_EQ(a.Version->MajorVersion, b.Version->MajorVersion);
  EXPECT_EQ(a.Version->MinorVersion, b.Version->MinorVersion);
  EXPECT_EQ(a.Version->PreRelease, b.Version->PreRelease);
  EXPECT_EQ(a.Version->Date.Value.wYear, b.Version->Date.Value.wYear);
  EXPECT_EQ(a.Version->Date.Value.wMonth, b.Version->Date.Value.wMonth);
  EXPECT_EQ(a.Version->Date.Value.wDay, b.Version->Date.Value.wDay);
}

// Both runs check that a non-ASCII name and a minor of 123 survive Save and Load. They also check
// that a nameless MAP prerequisite loads back.
TEST(SaveVersionXml, RoundTripsWithAndWithoutPrerequisites) {
  for (int count : {0, 2}) {
    TempDir dir;
    CVersionInfo saved(dir.File(L"Version.xml"), L"Voice \u00e9t\u00e9 \u4e2d");
    saved.Type = VOICE;
    saved.PartNumber = L"PN-9";
    saved.Version = std::make_unique<CVersionData>(7, 123, "rc1", Day(2021, 11, 30));
    for (int i = 0; i < count; ++i) {
      // Prerequisite records are built with an empty path because they are only written inside the
      // main file.
      CVersionInfo entry(L"", i == 0 ? L"Base" : L"");
      entry.Type = i == 0 ? SOFTWARE : MAP;
      entry.PartNumber = L"P" + std::to_wstring(i);
      entry.Version = std::make_unique<CVersionData>(i, 4, i ? "alpha" : "", Day(2010 + i, 2, 3));
      saved.Prerequisites.emplace_back(entry);
    }
    // The count is set alongside the vector, the same way Load leaves the two in step.
    saved.PrerequisiteCount = count;
    saved.Save();

    CVersionInfo loaded(dir.File(L"Version.xml"));
    ASSERT_TRUE(loaded.Load()) << count;
    ExpectSameRecord(loaded, saved);
    // Without the library's empty-text option an empty PrerequisiteData has no child.
    EXPECT_EQ(loaded.PrerequisiteCount, count);
    ASSERT_EQ(loaded.Prerequisites.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) ExpectSameRecord(loaded.Prerequisites[i], saved.Prerequisites[i]);

    // Saving what was loaded gives the same bytes again.
    const std::string first = ReadBytes(dir.path() / L"Version.xml");
    // Re-saving a loaded record reproduces the first file byte for byte, so Load keeps everything
    // that Save writes.
    loaded.Save();
    EXPECT_EQ(ReadBytes(dir.path() / L"Version.xml"), first);
  }
}

// WriteDocument writes a UTF-16 file with the FF FE mark and a utf-16 declaration, even for a
// document loaded from UTF-8.
TEST(SaveVersionXml, WriteDocumentOfALoadedUtf8FileWritesUtf16) {
  TempDir dir;
  WriteBytes(dir.path() / L"Version.xml",
             "<?xml version=\"1.0\" encoding=\"utf-8\"?><VersionInfo>" + kSpeech + kData +
                 "<PrerequisiteData/></VersionInfo>");
  CVersionInfo record(dir.File(L"Version.xml"));
  ASSERT_TRUE(record.Load());
  record.WriteDocument();
  const std::string bytes = ReadBytes(dir.path() / L"Version.xml");
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  EXPECT_NE(bytes.find(Utf16Le(L"encoding=\"utf-16\"", false)), std::string::npos);
}

// When the target is read-only, Save leaves the old bytes untouched, leaves no "Version.xml.new"
// behind, and the old file still loads.
TEST(SaveVersionXml, AReadOnlyFileKeepsItsContent) {
  TempDir dir;
  const std::string old = Body(kSpeech, kData, kNoPrerequisites);
  WriteBytes(dir.path() / L"Version.xml", old);
  ASSERT_TRUE(os::SetAttributes(dir.File(L"Version.xml"), os::kAttributeReadOnly));
  CVersionInfo record(dir.File(L"Version.xml"), L"New");
  record.Type = ICONS;
  record.Save();
  EXPECT_EQ(ReadBytes(dir.path() / L"Version.xml"), old);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / L"Version.xml.new"));
  CVersionInfo reread(dir.File(L"Version.xml"));
  EXPECT_TRUE(reread.Load());
  EXPECT_EQ(reread.Name, L"Speech");
  // The attribute is cleared again so the temporary folder can be deleted.
  os::SetAttributes(dir.File(L"Version.xml"), os::kAttributeNormal);
}

// A record without a path would name its temporary file ".new" in the current folder. Save must
// leave an existing ".new" there alone. The working folder is restored before the check so later
// tests are not affected.
TEST(SaveVersionXml, WithoutAPathNothingIsWrittenOrRemoved) {
  TempDir dir;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  WriteBytes(dir.path() / L".new", "someone's file");
  CVersionInfo record;
  record.Name = L"Speech";
  record.Save();
  std::filesystem::current_path(before);
  EXPECT_EQ(ReadBytes(dir.path() / L".new"), "someone's file");
}

#ifdef _WIN32
// A handle opened with share mode 0 blocks other writes and deletes. Save must then give up,
// keeping the old content and leaving no ".new" file.
TEST(SaveVersionXml, ALockedFileKeepsItsContent) {
  TempDir dir;
  const std::string old = Body(kSpeech, kData, kNoPrerequisites);
  WriteBytes(dir.path() / L"Version.xml", old);
  // Another program holds the file open and shares nothing.
  HANDLE lock = CreateFileW(dir.File(L"Version.xml").c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  CVersionInfo record(dir.File(L"Version.xml"), L"New");
  record.Save();
  // The handle is closed before reading because a handle that shares nothing would block ReadBytes
  // too.
  CloseHandle(lock);
  EXPECT_EQ(ReadBytes(dir.path() / L"Version.xml"), old);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / L"Version.xml.new"));
}
#endif

}  // namespace
