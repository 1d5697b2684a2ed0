// Package signatures against reference values made by an independent implementation
// for the development key and IV, and the ways a signature must not match.
#include <gtest/gtest.h>

#include "os/os.h"
#include "unit/support/temp_dir.h"
#include "updates/package_signature.h"

namespace {

// A named content paired with the exact 64-character upper-case hex signature expected for it.
struct Vector {
  const char* name;
  std::string content;
  const wchar_t* signature;
};

// Every vector, including empty content, is written over the same file. Both the computed
// signature text and VerifyPackage's acceptance are checked.
TEST(PackageSignature, ReproducesTheReferenceValues) {
  const Vector vectors[] = {
      {"empty", "", L"A2675D16FBD5DC5E44074A799C44936B7B58D89DD6FF283BF72FA2BF675BCDFF"},
      {"abc", "abc", L"6F29CB9C8074141B8EF248B54BD3A27D104F1A87C72E94B1D07468CDDA389278"},
      {"pattern-1MiB", Pattern(1048576), L"4CE0B75796BF3081AEFA567ECBBEA89A10C5D0E2D35E0436756C4F139811A339"},
  };
  TempDir dir;
  for (const auto& v : vectors) {
    const std::wstring file = dir.File(L"package.upd");
    WriteBytes(file, v.content);
    EXPECT_EQ(PackageSignature(file), v.signature) << v.name;
    EXPECT_TRUE(VerifyPackage(file, v.signature)) << v.name;
  }
}

// VerifyPackage compares the text exactly, so lower case, a trailing newline, a leading space, 63
// of 64 characters and an empty string all fail. Changed content or a missing file also fails, and
// a missing file yields an empty signature.
TEST(PackageSignature, RefusesEverythingButTheExactText) {
  TempDir dir;
  const std::wstring file = dir.File(L"abc.upd");
  WriteBytes(file, "abc");
  const std::wstring good = L"6F29CB9C8074141B8EF248B54BD3A27D104F1A87C72E94B1D07468CDDA389278";
  std::wstring lower = good;
  for (auto& c : lower) c = static_cast<wchar_t>(std::towlower(c));
  const std::wstring refused[] = {lower, good + L"\n", L" " + good, good.substr(0, 63), L""};
  for (const auto& signature : refused) EXPECT_FALSE(VerifyPackage(file, signature)) << signature.size();

  WriteBytes(file, "abd");  // one byte changed after signing
  EXPECT_FALSE(VerifyPackage(file, good));
  EXPECT_FALSE(VerifyPackage(dir.File(L"missing.upd"), good));
  EXPECT_EQ(PackageSignature(dir.File(L"missing.upd")), L"");
}

// Latin-1 and CJK names are written through os::FileSystemPath, and PackageSignature must then
// read them from the wide string.
TEST(PackageSignature, ReadsFilesWhoseNamesAreNotAscii) {
  TempDir dir;
  const std::wstring abc = L"6F29CB9C8074141B8EF248B54BD3A27D104F1A87C72E94B1D07468CDDA389278";
  for (const wchar_t* name : {L"caf\u00e9_\u00c4\u00df.upd", L"\u4e2d\u6587.upd"}) {
    const std::wstring file = dir.path().wstring() + os::kPathSeparator + name;
    WriteBytes(os::FileSystemPath(file), "abc");
    EXPECT_EQ(PackageSignature(file), abc) << name[0];
    EXPECT_TRUE(VerifyPackage(file, abc));
  }
}

}  // namespace
