// The update flow as a decision table: scripted results of the source operations in,
// the message shown, the result and the operations called out.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/update.h"
#include "unit/support/recording_ui.h"

namespace {

enum class Source { Usb, Net };

struct Script {
  Source source = Source::Net;
  bool open = true;
  bool indexes = true;
  bool cancelledAfterIndexes = false;
  bool counting = true;
  std::int32_t found = 2;
  bool fetching = true;
  bool cancelledAfterFetch = false;
  bool updateInfo = true;
  std::optional<os::Answer> answer;  // answer to the Yes/No question
};

// An update object whose operations return what the script says and record the calls.
class ScriptedUpdate final : public Update {
 public:
  explicit ScriptedUpdate(const Script& script) : script_(script) {}
  ~ScriptedUpdate() = default;

  bool FetchIndexes() override {
    calls.push_back("FetchIndexes");
    cancelled_ = script_.cancelledAfterIndexes;
    return script_.indexes;
  }
  bool FetchFile(const std::wstring&, const wchar_t*) override {
    calls.push_back("FetchFile");
    return false;
  }
  bool CheckAllComponents(std::int32_t* total, bool countOnly) override {
    if (countOnly) {
      calls.push_back("Count");
      seenTotalBeforeCount = *total;
      *total += script_.found;
      return script_.counting;
    }
    calls.push_back(total == nullptr ? "Fetch" : "Fetch(with total)");
    cancelled_ = script_.cancelledAfterFetch;
    return script_.fetching;
  }
  bool Open() override {
    calls.push_back("Open");
    return script_.open;
  }
  bool IsNetworkSource() override { return script_.source == Source::Net; }
  bool WriteUpdateInfo() override {
    calls.push_back("WriteUpdateInfo");
    return script_.updateInfo;
  }
  bool IsCancelled() override { return cancelled_; }

  std::vector<std::string> calls;
  std::int32_t seenTotalBeforeCount = -1;

 private:
  Script script_;
  bool cancelled_ = false;
};

struct Row {
  const char* name;
  Script script;
  const wchar_t* message;  // null: no message box at all
  std::vector<std::string> calls;
};

const wchar_t* const kNone = nullptr;

Script S(std::initializer_list<void (*)(Script&)> edits) {
  Script s;
  for (auto edit : edits) edit(s);
  return s;
}

const std::vector<std::string> kUpToAsk = {"Open", "FetchIndexes", "Count", "Fetch",
                                           "WriteUpdateInfo"};

class RunFlow : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override { TestUi().Reset(); }
};

TEST_P(RunFlow, ShowsTheStageMessageAndStops) {
  const Row& row = GetParam();
  if (row.script.answer) TestUi().answers.push_back(*row.script.answer);
  ScriptedUpdate update(row.script);
  update.AvailableUpdates = 77;  // the counting pass must start from 0

  EXPECT_FALSE(update.Run());

  EXPECT_EQ(update.calls, row.calls);
  const auto& shown = TestUi().messages;
  if (row.message == kNone) {
    EXPECT_TRUE(shown.empty()) << "unexpected: " << testing::PrintToString(shown.at(0).text);
  } else {
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, row.message);
    EXPECT_EQ(shown[0].caption, L"Talvex Updater");
  }
  if (std::find(row.calls.begin(), row.calls.end(), "Count") != row.calls.end()) {
    EXPECT_EQ(update.seenTotalBeforeCount, 0);
  }
  // "Please wait..." follows a successful Open and nothing else is logged by the flow.
  const bool opened = row.script.open;
  EXPECT_EQ(TestUi().log, opened ? L"Please wait...\r\n" : L"");
}

INSTANTIATE_TEST_SUITE_P(
    Stages, RunFlow,
    ::testing::Values(
        Row{"usb_open_fails", S({[](Script& s) { s.source = Source::Usb; s.open = false; }}),
            L"USB update file not found.", {"Open"}},
        Row{"net_open_fails_silently", S({[](Script& s) { s.open = false; }}), kNone, {"Open"}},
        Row{"net_indexes_fail", S({[](Script& s) { s.indexes = false; }}),
            L"Unable to connect to Update server. Please check your internet connection and try again.",
            {"Open", "FetchIndexes"}},
        Row{"usb_indexes_fail",
            S({[](Script& s) { s.source = Source::Usb; s.indexes = false; }}),
            L"The downloaded file is corrupt.&#xA; Please try again.", {"Open", "FetchIndexes"}},
        Row{"net_indexes_cancelled",
            S({[](Script& s) { s.indexes = false; s.cancelledAfterIndexes = true; }}), kNone,
            {"Open", "FetchIndexes"}},
        Row{"net_counting_fails_even_when_cancelled",
            S({[](Script& s) { s.counting = false; s.cancelledAfterIndexes = true; }}),
            L"Unable to connect to Update server. Please check your internet connection and try again.",
            {"Open", "FetchIndexes", "Count"}},
        Row{"usb_counting_fails",
            S({[](Script& s) { s.source = Source::Usb; s.counting = false; }}),
            L"The downloaded file is corrupt.&#xA; Please try again.",
            {"Open", "FetchIndexes", "Count"}},
        Row{"net_no_updates", S({[](Script& s) { s.found = 0; }}),
            L"No updates are available at this time.", {"Open", "FetchIndexes", "Count"}},
        Row{"usb_no_updates", S({[](Script& s) { s.source = Source::Usb; s.found = 0; }}),
            L"No updates are available at this time.", {"Open", "FetchIndexes", "Count"}},
        Row{"negative_count_is_no_update", S({[](Script& s) { s.found = -3; }}),
            L"No updates are available at this time.", {"Open", "FetchIndexes", "Count"}},
        Row{"net_fetch_fails_is_corrupt_not_connection", S({[](Script& s) { s.fetching = false; }}),
            L"The downloaded file is corrupt.&#xA; Please try again.",
            {"Open", "FetchIndexes", "Count", "Fetch"}},
        Row{"usb_fetch_fails", S({[](Script& s) { s.source = Source::Usb; s.fetching = false; }}),
            L"The downloaded file is corrupt.&#xA; Please try again.",
            {"Open", "FetchIndexes", "Count", "Fetch"}},
        Row{"fetch_fails_cancelled",
            S({[](Script& s) { s.fetching = false; s.cancelledAfterFetch = true; }}), kNone,
            {"Open", "FetchIndexes", "Count", "Fetch"}},
        Row{"fetch_succeeds_but_cancelled", S({[](Script& s) { s.cancelledAfterFetch = true; }}),
            kNone, {"Open", "FetchIndexes", "Count", "Fetch"}},
        Row{"update_info_fails_silently", S({[](Script& s) { s.updateInfo = false; }}), kNone,
            kUpToAsk},
        Row{"answer_no", S({[](Script& s) { s.answer = os::Answer::No; }}),
            L"Ready to install the update.\n Continue ? ", kUpToAsk},
        Row{"usb_answer_no",
            S({[](Script& s) { s.source = Source::Usb; s.answer = os::Answer::No; }}),
            L"Ready to install the update.\n Continue ? ", kUpToAsk},
        // Yes goes on to the launch; without a tool signed by our publisher nothing starts.
        Row{"answer_yes_without_trusted_tool", S({[](Script& s) { s.answer = os::Answer::Yes; }}),
            L"Ready to install the update.\n Continue ? ", kUpToAsk}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

TEST(RunFlowQuestion, AsksYesNoOnlyOnceEverythingIsPrepared) {
  TestUi().Reset();
  Script script;
  ScriptedUpdate update(script);
  update.Run();
  ASSERT_EQ(TestUi().messages.size(), 1u);
  EXPECT_EQ(TestUi().messages[0].buttons, os::Buttons::YesNo);
  EXPECT_EQ(update.AvailableUpdates, 2);
}

TEST(InstallerToolParameters, AreEightUpperCaseHexDigits) {
  const std::pair<std::uint32_t, const wchar_t*> cases[] = {
      {0x1A2B, L"00001A2B"}, {0, L"00000000"}, {0xFFFFFFFFu, L"FFFFFFFF"}, {0xabcdef, L"00ABCDEF"}};
  for (const auto& [pid, text] : cases) EXPECT_EQ(InstallerToolParameters(pid), text) << pid;
}

}  // namespace
