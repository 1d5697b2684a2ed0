// The version record model: kinds, version and date texts, accessors, copies.
#include <gtest/gtest.h>

#include "platform/component_type.h"
#include "platform/version_info.h"
#include "unit/support/dates.h"

namespace {

// Matching ignores ASCII case only and trims nothing. A surrounding space, an empty text or a name
// outside the table gives TYPE_COUNT, while "UNKNOWN" is itself in the table.
TEST(ComponentTypeFromName, MatchesTableTextsIgnoringAsciiCaseOnly) {
  const std::pair<const wchar_t*, ComponentType> cases[] = {
      {L"SOFTWARE", SOFTWARE},   {L"software", SOFTWARE}, {L"Software", SOFTWARE},
      {L"map", MAP},             {L"EyeGaze", EYEGAZE},   {L"tapfindle", TAPFINDLE},
      {L"UNKNOWN", UNKNOWN},     {L" SOFTWARE", TYPE_COUNT}, {L"SOFTWARE ", TYPE_COUNT},
      {L"", TYPE_COUNT},         {L"BANANA", TYPE_COUNT}, {L"TYPE_COUNT", TYPE_COUNT},
  };
  for (const auto& [text, type] : cases) EXPECT_EQ(ComponentTypeFromName(text), type) << text;
  // Every table name maps back to its own index.
  for (int t = 0; t < TYPE_COUNT; ++t) EXPECT_EQ(ComponentTypeFromName(ComponentTypeNames[t]), t);
}

// The minor number has at least two digits: 7 gives "07", while 123 stays "123". The major number
// is printed as is, and so is a negative minor ("-5"). The date is zero-padded yyyy-mm-dd, and the
// label follows a further separator only when it is non-empty.
TEST(CVersionData, BuildsVersionTexts) {
  struct Case {
    int major, minor;
    const char* label;
    SystemTime date;
    wchar_t separator;
    const wchar_t* text;
  } cases[] = {
      {2, 3, "", Day(2018, 1, 31), L' ', L"2.03 2018-01-31"},
      {2, 3, "beta", Day(2018, 1, 31), L'_', L"2.03_2018-01-31_beta"},
      {0, 0, "", Day(0, 0, 0), L'_', L"0.00_0000-00-00"},
      {1, 7, "", Day(2020, 2, 3), L' ', L"1.07 2020-02-03"},
      {1, 123, "", Day(2020, 2, 3), L' ', L"1.123 2020-02-03"},
      {10, 0, "", Day(2020, 2, 3), L' ', L"10.00 2020-02-03"},
      {3, -5, "rc1", Day(2020, 12, 1), L' ', L"3.-5 2020-12-01 rc1"},
  };
  for (const auto& c : cases) {
    CVersionData data(c.major, c.minor, c.label, c.date);
    std::wstring text = L"old";
    // BuildText replaces the caller's text ("old" here). It also stores the result in SpacedText
    // for ' ' and in UnderscoredText otherwise.
    EXPECT_TRUE(data.BuildText(c.separator, text));
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(c.separator == L' ' ? data.SpacedText : data.UnderscoredText, c.text);
  }
}

// Parsing needs all three numbers separated by '-'. Fields are not range-checked ("2018-13-40"
// passes), while a five-digit year fails. Leading spaces before each number are skipped, and
// trailing text is ignored.
TEST(CVersionDate, ParsesWithScanRulesAndFormatsBack) {
  struct Case {
    const wchar_t* text;
    bool ok;
    const wchar_t* formatted;
  } cases[] = {
      {L"2018-01-31", true, L"2018-01-31"}, {L"2018-1-5", true, L"2018-01-05"},
      {L"2018/01/05", false, L"0000-00-00"}, {L"", false, L"0000-00-00"},
      {L"2018-13-40", true, L"2018-13-40"},  {L" 2018- 1- 5xyz", true, L"2018-01-05"},
      {L"20181-01-01", false, L"0000-00-00"}, {L"2018-01", false, L"0000-00-00"},
  };
  for (const auto& c : cases) {
    CVersionDate date;
    // Parse clears every member, the hour included, whether or not it succeeds. A failed parse
    // therefore formats as "0000-00-00".
    date.Value.wHour = 9;  // every member is cleared
    EXPECT_EQ(date.Parse(c.text), c.ok) << c.text;
    EXPECT_TRUE(date.Format());
    EXPECT_EQ(date.Text, c.formatted) << c.text;
    EXPECT_EQ(date.Value.wHour, 0);
  }
}

TEST(CVersionInfo, TextAccessorsFollowTheCallerBufferRule) {
  CVersionInfo record(L"x", L"");
  wchar_t buffer[16] = L"untouched";
  // An empty name returns 0 and leaves the buffer untouched.
  EXPECT_EQ(record.GetName(buffer, 16), 0);
  EXPECT_STREQ(buffer, L"untouched");

  record.Name = L"Speech";
  // The return value is the length including the terminator, so 7 for "Speech". A buffer of 6 is
  // too small and is left untouched, and a null buffer only asks for the size.
  EXPECT_EQ(record.GetName(buffer, 6), 7);
  EXPECT_STREQ(buffer, L"untouched");
  EXPECT_EQ(record.GetName(nullptr, 100), 7);
  EXPECT_EQ(record.GetName(buffer, 7), 7);
  EXPECT_STREQ(buffer, L"Speech");

  EXPECT_EQ(record.GetVersionString(buffer, 16), 0);  // no Version yet
  record.Version = std::make_unique<CVersionData>(2, 3, "", Day(2018, 1, 31));
  // 16 is the 15 characters of the spaced version text plus the terminator. Without a Version the
  // call returns 0.
  EXPECT_EQ(record.GetVersionString(buffer, 16), 16);
  EXPECT_STREQ(buffer, L"2.03 2018-01-31");

  // An empty pre-release label returns 0, while "beta" needs 5.
  EXPECT_EQ(record.Version->GetPreRelease(nullptr, 0), 0);
  record.Version->PreRelease = L"beta";
  EXPECT_EQ(record.Version->GetPreRelease(nullptr, 0), 5);
}

// Both Assign and the copy constructor copy Version, FormatVersion and every prerequisite into new
// objects. The parsed document and the date's text are not carried over, although the date value
// is.
TEST(CVersionInfo, CopiesAreIndependentAndHaveNoDocument) {
  CVersionInfo source(L"C:\\a\\Version.xml", L"Speech");
  source.Type = VOICE;
  source.PartNumber = L"PN-1";
  source.Version = std::make_unique<CVersionData>(4, 1, "beta", Day(2019, 5, 6));
  source.FormatVersion = std::make_unique<CVersionData>(1, 5, "", Day(2014, 7, 7));
  source.Document = std::make_unique<pugi::xml_document>();
  for (int i = 0; i < 2; ++i) {
    CVersionInfo entry(L"", i == 0 ? L"Base" : L"Lib");
    entry.Type = i == 0 ? SOFTWARE : HW_LIBRARY;
    entry.Version = std::make_unique<CVersionData>(i, 2, "", Day(2017, 1, 1));
    source.Prerequisites.emplace_back(entry);
  }
  source.PrerequisiteCount = 2;

  CVersionInfo target(L"other", L"Stale");
  // The three stale prerequisites must be replaced by the source's two, not added to.
  target.Prerequisites.emplace_back(CVersionInfo(L"", L"x"));
  target.Prerequisites.emplace_back(CVersionInfo(L"", L"y"));
  target.Prerequisites.emplace_back(CVersionInfo(L"", L"z"));
  target.Assign(source);
  CVersionInfo copy(source);

  for (CVersionInfo* r : {&target, &copy}) {
    EXPECT_EQ(r->Type, VOICE);
    EXPECT_EQ(r->FilePath, source.FilePath);
    EXPECT_EQ(r->Name, L"Speech");
    EXPECT_EQ(r->PartNumber, L"PN-1");
    ASSERT_TRUE(r->Version);
    // Different addresses show that the version was copied into a new object, not shared.
    EXPECT_NE(r->Version.get(), source.Version.get());
    EXPECT_EQ(r->Version->PreRelease, L"beta");
    EXPECT_EQ(r->Version->Date.Value.wDay, 6);
    EXPECT_TRUE(r->Version->Date.Text.empty());
    ASSERT_TRUE(r->FormatVersion);
    EXPECT_EQ(r->FormatVersion->MinorVersion, 5);
    EXPECT_FALSE(r->Document);
    EXPECT_EQ(r->PrerequisiteCount, 2);
    ASSERT_EQ(r->Prerequisites.size(), 2u);
    EXPECT_EQ(r->Prerequisites[1].Name, L"Lib");
    EXPECT_EQ(r->Prerequisites[1].Type, HW_LIBRARY);
    EXPECT_NE(r->Prerequisites[1].Version.get(), source.Prerequisites[1].Version.get());
    EXPECT_EQ(r->Prerequisites[1].Version->MajorVersion, 1);
  }
  // Changing the source after copying leaves the copy's major number at 4.
  source.Version->MajorVersion = 99;
  EXPECT_EQ(copy.Version->MajorVersion, 4);

  // Assigning a record to itself must keep its owned data.
  target.Assign(target);  // assigning a record to itself keeps it
  EXPECT_TRUE(target.Version);
  EXPECT_EQ(target.Name, L"Speech");
}

}  // namespace
