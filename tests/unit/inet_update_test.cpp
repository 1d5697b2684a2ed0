// Downloads from a real HTTP server on 127.0.0.1 with fault modes: what is requested,
// what lands in the temporary folder, what the log shows.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#ifdef _WIN32
#include <windows.h>
#endif

#include "os/os.h"
#include "sources/inet_update.h"
#include "system/qualified_path.h"
#include "unit/support/recording_ui.h"
#include "unit/support/temp_dir.h"
#include "unit/support/test_server.h"

namespace {

// Reference signatures (development key and IV) made by an independent implementation.
constexpr wchar_t kPattern1MiBSignature[] =
    L"4CE0B75796BF3081AEFA567ECBBEA89A10C5D0E2D35E0436756C4F139811A339";

// Maps a bare file name to the path a download of it lands on, through CUpdatePath's full wide
// path, so each test checks the same place the downloader writes to.
std::filesystem::path Fetched(const std::wstring& name) {
  return std::filesystem::path(CUpdatePath(name).FullPathW);
}

// Each test starts with a reset recording UI and an empty request list on the test server, so log
// and request checks see only that test's activity; Open must succeed before any fetch.
class Download : public ::testing::Test {
 protected:
  void SetUp() override {
    TestUi().Reset();
    ClearServerRequests();
    ASSERT_TRUE(update.Open());
  }
  // Built before SetUp runs, aimed at the test server's address; SetUp then opens it.
  INetUpdate update{TestServerAddress()};
};

// The request carries the name as given under "/update/", but the file is stored under its last
// component only. The file is removed first so a leftover from an earlier run cannot satisfy the
// content check.
TEST_F(Download, StoresThePackageUnderItsLastComponentAndLogsIt) {
  std::filesystem::remove(Fetched(L"a.upd"));
  EXPECT_TRUE(update.FetchFile(L"pkg/a.upd", nullptr));
  EXPECT_EQ(ServerRequests(), std::vector<std::string>{"/update/pkg/a.upd"});
  EXPECT_EQ(ReadBytes(Fetched(L"a.upd")), Pattern(1000));
  EXPECT_EQ(TestUi().log, L"\r\nDownloading a.upd... Ok");
}

// The name becomes the test's suffix; the file is the remote name whose leading "~" segments, such
// as ~404 or ~reset, pick the server's fault mode.
struct Fault {
  const char* name;
  const wchar_t* file;
};

class DownloadFault : public Download, public ::testing::WithParamInterface<Fault> {};

// Each fault costs three attempts: three requests reach the server, each attempt logs its own
// Failed line, and afterwards no file with the last component's name is left, not even after a
// body cut off midway.
TEST_P(DownloadFault, FailsThreeTimesAndLeavesNoFile) {
  const std::wstring name = GetParam().file;
  // rfind gives npos when there is no slash, and npos + 1 wraps to 0, so the whole name is kept;
  // "~reset/~size200000/d.upd" gives "d.upd".
  const std::wstring last = name.substr(name.rfind(L'/') + 1);
  EXPECT_FALSE(update.FetchFile(name, nullptr));
  EXPECT_EQ(ServerRequests().size(), 3u);
  std::wstring expected;
  for (int i = 0; i < 3; ++i) expected += L"\r\nDownloading " + last + L"... Failed";
  EXPECT_EQ(TestUi().log, expected);
  EXPECT_FALSE(std::filesystem::exists(Fetched(last)));
}

// The lambda names each instance after Fault::name, such as Server/DownloadFault.not_found.
INSTANTIATE_TEST_SUITE_P(
    Server, DownloadFault,
    ::testing::Values(Fault{"not_found", L"~404/b.upd"}, Fault{"server_error", L"~500/c.upd"},
                      Fault{"reset_mid_body", L"~reset/~size200000/d.upd"},
                      Fault{"body_shorter_than_announced", L"~short/e.upd"}),
    [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

// A read-only local file cannot be created anew: all three attempts fail before any request, the
// log still shows three Failed lines, and the old content is untouched. EXPECT failures do not
// return early, so the closing attribute reset still runs.
TEST_F(Download, ALocalFileThatCannotBeCreatedIsNeverRequestedAndStays) {
  const std::wstring path = CUpdatePath(L"kept.upd").FullPathW;
  WriteBytes(std::filesystem::path(path), "the file before");
  ASSERT_TRUE(os::SetAttributes(path, os::kAttributeReadOnly));
  EXPECT_FALSE(update.FetchFile(L"kept.upd", nullptr));
  EXPECT_TRUE(ServerRequests().empty());
  EXPECT_EQ(TestUi().log, std::wstring(L"\r\nDownloading kept.upd... Failed").append(
                              L"\r\nDownloading kept.upd... Failed\r\nDownloading kept.upd... Failed"));
  EXPECT_EQ(ReadBytes(std::filesystem::path(path)), "the file before");
  os::SetAttributes(path, os::kAttributeNormal);
}

// A log line appears only when the last component contains ".upd" in exactly that case.
// "x.upd.bin" qualifies, "X.UPD" does not, and neither does "pkg.upd/x.bin", whose ".upd" sits in
// a directory segment. Every case still downloads successfully.
TEST_F(Download, LogsALineWhenTheLastComponentHoldsUpdAsWritten) {
  const struct {
    const wchar_t* name;
    const wchar_t* log;
  } cases[] = {
      {L"x.upd.bin", L"\r\nDownloading x.upd.bin... Ok"},
      {L"X.UPD", L""},
      {L"pkg.upd/x.bin", L""},
  };
  for (const auto& c : cases) {
    // Reset for each case, so every log comparison covers a single fetch.
    TestUi().Reset();
    EXPECT_TRUE(update.FetchFile(c.name, nullptr));
    EXPECT_EQ(TestUi().log, c.log) << testing::PrintToString(c.name);
  }
}

// Each name is refused before any request and before any log line. The cases cover "." and ".."
// segments, a colon, an empty name or a trailing slash, backslashes, a non-Latin name, a trailing
// dot or space, and device names as a last segment or with an extension.
TEST_F(Download, RefusesNamesThatAreNoPlainFileWithoutARequest) {
  for (const wchar_t* name : {L"..\\x.upd", L"a/..", L"a/.", L"a:b.upd", L"a/", L"", L"dir\\f.upd",
                              L"\u4e2d\u6587.upd", L"BXUpdateTool.exe.", L"x.upd ", L"sub/NUL", L"con.upd",
                              L"Com1.xml"}) {
    EXPECT_FALSE(update.FetchFile(name, nullptr)) << testing::PrintToString(name);
  }
  EXPECT_TRUE(ServerRequests().empty());
  EXPECT_EQ(TestUi().log, L"");
}

// CON, PRN, AUX, NUL, COM1–9 and LPT1–9 are refused in any case and with any extension. The same
// holds with spaces before the dot, and with superscript one or three as the digit. A trailing dot
// or space, or a name of only dots, is also refused. CONSOLE, COM10, LPT0, bare COM, nul_1, a
// device name used as the extension, and ".upd" pass.
TEST(PlainFileName, WindowsDeviceNamesAndTrailingDotsOrSpacesAreRefused) {
  const struct {
    const wchar_t* name;
    bool plain;
  } cases[] = {
      {L"CON", false},        {L"prn.upd", false},    {L"Aux.xml", false},     {L"nul.tar.gz", false},
      {L"COM1", false},       {L"com9.upd", false},   {L"LPT1.x", false},      {L"lpt9", false},
      {L"tool.exe.", false},  {L"tool.exe ", false},  {L"tool. ", false},      {L"...", false},
      {L"NUL .upd", false},   {L"com1  .xml", false}, {L"COM\u00b9.upd", false}, {L"lpt\u00b3", false},
      {L"CONSOLE.upd", true}, {L"COM10.upd", true},   {L"LPT0.upd", true},     {L"COM.upd", true},
      {L"nul_1.upd", true},   {L"a.con", true},       {L".upd", true},         {L"x y.upd", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPlainFileName(c.name), c.plain) << testing::PrintToString(c.name);
}

// Each segment is percent-encoded on its own: space becomes %20 and '#' becomes %23, while the
// slash between segments, hyphen, underscore and dot pass unchanged. The local file keeps the
// decoded name "file #1.upd".
TEST_F(Download, SendsEachSegmentPercentEncoded) {
  EXPECT_TRUE(update.FetchFile(L"my dir/file #1.upd", nullptr));
  EXPECT_TRUE(update.FetchFile(L"plain-name_1.2/x.upd", nullptr));
  EXPECT_EQ(ServerRequests(),
            (std::vector<std::string>{"/update/my%20dir/file%20%231.upd", "/update/plain-name_1.2/x.upd"}));
  EXPECT_TRUE(std::filesystem::exists(Fetched(L"file #1.upd")));
}

// The log must be the head, then only dots, then " Ok". The dot count equals the pump count
// divided by 102 and rounded down; 250 pumps give 2 dots.
TEST_F(Download, KeepsPrintingDotsWhileTheServerPauses) {
  EXPECT_TRUE(update.FetchFile(L"~pause4/slow.upd", nullptr));
  const std::wstring& log = TestUi().log;
  const std::wstring head = L"\r\nDownloading slow.upd...";
  ASSERT_EQ(log.substr(0, head.size()), head);
  EXPECT_EQ(log.substr(log.size() - 3), L" Ok");
  const std::wstring dots = log.substr(head.size(), log.size() - head.size() - 3);
  EXPECT_GE(dots.size(), 2u);
  EXPECT_EQ(dots.find_first_not_of(L'.'), std::wstring::npos);
  EXPECT_GT(TestUi().pumps, 200);  // the window is kept alive while waiting
  EXPECT_EQ(dots.size(), static_cast<std::size_t>(TestUi().pumps / 102));  // each wait pumps once
  EXPECT_EQ(ReadBytes(Fetched(L"slow.upd")), Pattern(1000));
}

// A dot after every 102 waits of the download loop. The worker is held in its first
// callback until the loop has waited the number of times wanted; the transfer then ends
// before the next wait, so the loop waits exactly that often.
TEST_F(Download, PrintsADotAfterEvery102Waits) {
  // The test thread's id lets the cancel hook tell the worker's checks apart from the UI thread's
  // own, which must not block.
  const std::thread::id uiThread = std::this_thread::get_id();
  // The pairs sit on both sides of each threshold, following dots = waits / 102: 101 gives 0, 102
  // gives 1, 203 still gives 1 and 204 gives 2.
  for (const auto& [waits, dots] : {std::pair{101, 0}, {102, 1}, {203, 1}, {204, 2}}) {
    TestUi().Reset();
    std::atomic<bool> held{false}, released{false};
    // The worker blocks inside its cancel check until released, so the transfer cannot end before
    // the chosen number of waits.
    TestUi().onCancelCheck = [&] {
      if (std::this_thread::get_id() == uiThread) return;
      held = true;
      while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    // At exactly the wanted pump count the worker is released, and the hook spins until
    // TransferActive drops. The loop then finds the transfer done and waits no more. "waits =
    // waits" copies the binding, since C++17 lambdas cannot capture structured bindings.
    TestUi().onPump = [&, waits = waits](int pumps) {
      if (pumps != waits) return;
      released = true;
      while (update.TransferActive.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    EXPECT_TRUE(update.FetchFile(L"dots.upd", nullptr));
    // Without the worker passing through the hook, the number of waits would not be under the
    // test's control.
    EXPECT_TRUE(held) << "the worker never asked whether to stop";
    EXPECT_EQ(TestUi().pumps, waits);
    EXPECT_EQ(TestUi().log, L"\r\nDownloading dots.upd..." + std::wstring(dots, L'.') + L" Ok") << waits;
  }
  TestUi().Reset();
}

TEST_F(Download, ATrickleArrivesWhole) {
  // Under the ~trickle mode the file must still equal Pattern(3000) byte for byte, so no partial
  // read is lost or written twice.
  EXPECT_TRUE(update.FetchFile(L"~trickle/~size3000/t.upd", nullptr));
  EXPECT_EQ(ReadBytes(Fetched(L"t.upd")), Pattern(3000));
}

// A .xml name has no ".upd" in its last component and so gets no Downloading line. A paused
// transfer still prints progress dots, so the log is non-empty and holds only dots.
TEST_F(Download, ASlowIndexGetsDotsButNoLineOfItsOwn) {
  EXPECT_TRUE(update.FetchFile(L"~pause2/software.xml", nullptr));
  EXPECT_FALSE(TestUi().log.empty());
  EXPECT_EQ(TestUi().log.find_first_not_of(L'.'), std::wstring::npos);
}

// The upper-case hex signature passes after one request. The same text in lower case is refused,
// and that counts as a failed attempt: three requests, three Failed lines, and the downloaded file
// is removed.
TEST_F(Download, ChecksThePackageSignature) {
  EXPECT_TRUE(update.FetchFile(L"~size1048576/p.upd", kPattern1MiBSignature));
  EXPECT_EQ(ServerRequests().size(), 1u);

  ClearServerRequests();
  TestUi().Reset();
  std::wstring lower = kPattern1MiBSignature;
  for (auto& c : lower) c = static_cast<wchar_t>(std::towlower(c));
  EXPECT_FALSE(update.FetchFile(L"~size1048576/p.upd", lower.c_str()));
  EXPECT_EQ(ServerRequests().size(), 3u);
  EXPECT_EQ(TestUi().log, std::wstring(L"\r\nDownloading p.upd... Failed").append(
                              L"\r\nDownloading p.upd... Failed\r\nDownloading p.upd... Failed"));
  EXPECT_FALSE(std::filesystem::exists(Fetched(L"p.upd")));
}

TEST(DownloadWithoutServer, FailsEachAttempt) {
  TestUi().Reset();
  INetUpdate update(L"http://127.0.0.1:9");  // nothing listens on the discard port
  ASSERT_TRUE(update.Open());
  EXPECT_FALSE(update.FetchFile(L"z.upd", nullptr));
  EXPECT_EQ(TestUi().log, std::wstring(L"\r\nDownloading z.upd... Failed").append(
                              L"\r\nDownloading z.upd... Failed\r\nDownloading z.upd... Failed"));
}

}  // namespace

namespace {

// With the UI's cancel flag set, IsCancelled reports it and FetchFile returns false before sending
// anything. The flag is cleared afterwards so later tests can download.
TEST_F(Download, StopsWhenTheUserAsksToStop) {
  TestUi().cancelled = true;
  EXPECT_TRUE(update.IsCancelled());
  EXPECT_FALSE(update.FetchFile(L"a.upd", nullptr));
  EXPECT_TRUE(ServerRequests().empty());
  TestUi().cancelled = false;
}

}  // namespace

// https: nginx on 127.0.0.1 with certificates made at test time. The trusted CA reaches the
// Linux host build through its build setting and the Windows build through the ROOT store.
namespace {

// 4096 copies of a 16-byte line make 65536 bytes, the body expected for tls.upd.
const std::string kServedOverTls = [] {
  std::string text;
  for (int i = 0; i < 4096; ++i) text += "Talvex over TLS\n";
  return text;
}();

// Detection goes by whether ntdll exports wine_get_version; builds other than Windows always
// answer false.
bool UnderWine() {
#ifdef _WIN32
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
#else
  return false;
#endif
}

}  // namespace

// The server's request count is taken before each fetch, so exactly one new request, a GET for
// /update/tls.upd, must follow. The file is removed first so the content check cannot pass on a
// leftover.
TEST(HttpsDownload, FetchesFromAServerWhoseCertificateIsTrusted) {
  // The certificate names both the host name and the address.
  for (const wchar_t* host : {L"localhost", L"127.0.0.1"}) {
    SCOPED_TRACE(testing::PrintToString(host));
    TestUi().Reset();
    std::filesystem::remove(Fetched(L"tls.upd"));
    const std::size_t before = TlsServerRequests().size();
    INetUpdate update{TlsServerAddress("trusted", host)};
    ASSERT_TRUE(update.Open());
    EXPECT_TRUE(update.FetchFile(L"tls.upd", nullptr));
    const std::string fetched = ReadBytes(Fetched(L"tls.upd"));
    EXPECT_EQ(fetched.size(), kServedOverTls.size());
    EXPECT_TRUE(fetched == kServedOverTls);  // (64 KiB: not printed)
    EXPECT_EQ(TestUi().log, L"\r\nDownloading tls.upd... Ok");
    const std::vector<std::string> requests = TlsServerRequests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_NE(requests.back().find("GET /update/tls.upd "), std::string::npos) << requests.back();
  }
}

class HttpsRefused : public ::testing::TestWithParam<const char*> {};

// Every attempt fails at the handshake: no request reaches the server, no file is left.
TEST_P(HttpsRefused, FailsEachAttemptWithoutARequest) {
  if (UnderWine()) GTEST_SKIP() << "Wine's Schannel accepts any server certificate";
  TestUi().Reset();
  std::filesystem::remove(Fetched(L"tls.upd"));
  const std::size_t before = TlsServerRequests().size();
  INetUpdate update{TlsServerAddress(GetParam())};
  ASSERT_TRUE(update.Open());
  EXPECT_FALSE(update.FetchFile(L"tls.upd", nullptr));
  EXPECT_EQ(TestUi().log, std::wstring(L"\r\nDownloading tls.upd... Failed").append(
                              L"\r\nDownloading tls.upd... Failed\r\nDownloading tls.upd... Failed"));
  EXPECT_FALSE(std::filesystem::exists(Fetched(L"tls.upd")));
  // An unchanged request count shows that each attempt failed at the handshake, before any HTTP
  // request.
  EXPECT_EQ(TlsServerRequests().size(), before);
}

// A certificate from a CA that nobody trusts, and one from the trusted CA for another host.
INSTANTIATE_TEST_SUITE_P(Certificate, HttpsRefused, ::testing::Values("untrusted", "other-host"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // Instances are named by the first letter, because gtest test names may
                           // not contain a hyphen: "untrusted" gives untrusted_ca, anything else
                           // other_host.
                           return info.param[0] == 'u' ? std::string("untrusted_ca") : std::string("other_host");
                         });
