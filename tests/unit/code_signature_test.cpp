// The trust check in front of the installer tool: only a tool signed through a trusted
// root, allowed to sign code, unchanged since signing, whose signer's common name is the
// publisher in full, is trusted. The tools are signed at test time (tests/e2e/pki.py).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "build_settings.h"
#include "os/os.h"
#include "util/text.h"

namespace {

std::wstring SignedTools() {
  const char* folder = std::getenv("TALVEX_TEST_SIGNED_TOOLS");
  return folder == nullptr ? std::wstring() : ToWide(folder) + os::kPathSeparator;
}

std::wstring LongName() {
  std::ifstream in(os::FileSystemPath(SignedTools() + L"long-name.txt"));
  return ToWide(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

bool Trusted(const std::wstring& tool, const std::wstring& publisher) {
  os::HeldFile* held = os::HoldFile(SignedTools() + tool);
  if (held == nullptr) {
    ADD_FAILURE() << "cannot hold " << ToNarrow(tool);
    return false;
  }
  const bool trusted = os::CodeSignatureNames(held, publisher);
  os::Release(held);
  return trusted;
}

TEST(CodeSignature, TrustsOnlyTheExactPublisherThroughATrustedRoot) {
  ASSERT_FALSE(SignedTools().empty()) << "TALVEX_TEST_SIGNED_TOOLS is not set";
  const std::wstring publisher = settings::kInstallerToolPublisher;
  const std::wstring longName = LongName();
  ASSERT_GT(longName.size(), 600u);
  struct Case {
    const wchar_t* tool;
    std::wstring publisher;
    bool trusted;
  } const cases[] = {
      {L"signed.exe", publisher, true},
      {L"long-name.exe", longName, true},
      // The signer's name must be the publisher's, in full and nothing more.
      {L"signed.exe", publisher + L" Ltd", false},              // the signer's name is a prefix
      {L"signed.exe", publisher.substr(0, publisher.size() - 1), false},  // it extends the publisher's
      {L"signed.exe", L"", false},
      {L"long-name.exe", longName.substr(0, 511), false},
      {L"long-name.exe", longName.substr(0, 600), false},
      {L"other-publisher.exe", publisher, false},
      {L"organisation.exe", publisher, false},  // the publisher as organisation, no common name
      // The chain must end in a trusted root.
      {L"untrusted-ca.exe", publisher, false},
      {L"self-signed.exe", publisher, false},
      // The signature must cover the file as it is.
      {L"unsigned.exe", publisher, false},
      {L"changed.exe", publisher, false},
      {L"changed-table.exe", publisher, false},
      // The signer must be allowed to sign code.
      {L"server-usage.exe", publisher, false},
      {L"intermediate-usage.exe", publisher, false},
      {L"nul-name.exe", publisher, false},  // read as far as the zero, the name would match
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Trusted(c.tool, c.publisher), c.trusted)
        << ToNarrow(c.tool) << " for a publisher of " << c.publisher.size() << " characters";
  }
}

}  // namespace
