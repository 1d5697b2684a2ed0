// The update flow as a decision table: scripted results of the source operations in,
// the message shown, the result and the operations called out.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/update.h"
#include "os/os.h"
#include "system/qualified_path.h"
#include "unit/support/device.h"
#include "unit/support/recording_ui.h"
#include "unit/support/temp_dir.h"
#include "util/text.h"

namespace {

// The installer tool signed by our publisher (made by ctest), which the scripted index
// fetch leaves in the temporary folder as the real one does: whenever the flow goes on to
// the launch, the launch can succeed. The tool records its command line in the file
// named by TALVEX_TOOL_RECORD. The Linux host starts it through "wine", here a stand-in
// on PATH that records the same.
class LaunchableTool {
 public:
  LaunchableTool() : record_(dir_.path() / "record") {
    const char* tools = std::getenv("TALVEX_TEST_SIGNED_TOOLS");
    EXPECT_NE(tools, nullptr) << "run the tests through ctest";
    if (tools != nullptr) tools_ = tools;
    recordEnv_.emplace("TALVEX_TOOL_RECORD", record_.wstring());
#ifndef _WIN32
    WriteBytes(dir_.path() / "wine", "#!/bin/sh\nprintf '%s' \"$2\" > \"$TALVEX_TOOL_RECORD\"\n");
    std::filesystem::permissions(dir_.path() / "wine", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    pathEnv_.emplace("PATH", dir_.path().wstring() + L":" + ToWide(path == nullptr ? "" : path));
#endif
  }
  // Puts the signed tool, or an unsigned one, into the temporary folder under its name.
  void Fetch(bool withSignature) const {
    std::error_code ignored;  // a tool still running from an earlier run keeps its file
    std::filesystem::copy_file(tools_ / (withSignature ? "signed.exe" : "unsigned.exe"),
                               std::filesystem::path(CUpdatePath(L"BXUpdateTool.exe").FullPathW),
                               std::filesystem::copy_options::overwrite_existing, ignored);
  }
  // What the started tool received; empty when nothing arrived within half a minute.
  std::string Received() const {
    for (int i = 0; i < 300 && ReadBytes(record_).empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return ReadBytes(record_);
  }

 private:
  TempDir dir_;
  std::filesystem::path record_;
  std::filesystem::path tools_;
  std::optional<ScopedEnv> recordEnv_, pathEnv_;
};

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
  bool toolSigned = true;  // the fetched tool is signed by our publisher
};

// An update object whose operations return what the script says and record the calls.
class ScriptedUpdate final : public Update {
 public:
  explicit ScriptedUpdate(const Script& script) : script_(script) {}
  ~ScriptedUpdate() = default;

  bool FetchIndexes() override {
    calls.push_back("FetchIndexes");
    tool_.Fetch(script_.toolSigned);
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
  LaunchableTool tool_;

 public:
  const LaunchableTool& tool() const { return tool_; }
};

struct Row {
  const char* name;
  Script script;
  const wchar_t* message;  // null: no message box at all
  std::vector<std::string> calls;
  bool starts = false;  // Run starts the installer tool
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

  EXPECT_EQ(update.Run(), row.starts);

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
  if (row.starts) {
    char parameters[20];
    std::snprintf(parameters, sizeof parameters, "%08X", static_cast<unsigned>(os::CurrentProcessId()));
    EXPECT_NE(update.tool().Received().find(parameters), std::string::npos) << "the tool got no process id";
  }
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
        Row{"one_update_is_enough", S({[](Script& s) { s.found = 1; s.answer = os::Answer::No; }}),
            L"Ready to install the update.\n Continue ? ", kUpToAsk},
        // Yes, and only Yes, goes on to start the tool, when it is signed by our publisher.
        Row{"answer_yes_starts_the_tool", S({[](Script& s) { s.answer = os::Answer::Yes; }}),
            L"Ready to install the update.\n Continue ? ", kUpToAsk, true},
        Row{"answer_yes_without_trusted_tool",
            S({[](Script& s) { s.answer = os::Answer::Yes; s.toolSigned = false; }}),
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
