// The bytes of UpdateInfo.xml.
#include <gtest/gtest.h>

#include <filesystem>

#include "build_settings.h"
#include "os/os.h"
#include "system/qualified_path.h"
#include "unit/support/device.h"

namespace {

// Builds the expected document text. It contains the XML header, the schema location on the
// configured host and the target-hardware flag. These are followed by the given SOFTWARE location,
// an empty element for each other type in a fixed order, and the update list. Tests compare it as
// UTF-16 LE with a byte-order mark.
std::wstring Expected(const std::wstring& isTarget, const std::wstring& software, const std::wstring& list) {
  std::wstring text = L"<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<UpdateInfo xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:noNamespaceSchemaLocation=\"http://" +
                      std::wstring(settings::kUpdateInfoSchemaHost) + L"/xsd/UpdateInfo.xsd\">\n\t<IsTargetHardware>" +
                      isTarget + L"</IsTargetHardware>\n\t<LocationInfo>\n" + software;
  for (const wchar_t* type : {L"ICONS", L"LANGUAGE_PACKAGE", L"MAP", L"HW_LIBRARY", L"EYEGAZE", L"PLATFORM",
                              L"PRODUCT_CONFIG", L"MASTER_CONFIG", L"VOICE", L"INSTALLER", L"APP_SETUP",
                              L"OS_IMAGING", L"RECOVERY", L"SCRIPTS", L"IMG_BOOT_ENV", L"TAPFINDLE"}) {
    text += L"\t\t<" + std::wstring(type) + L" />\n";
  }
  return text + L"\t</LocationInfo>\n" + list + L"</UpdateInfo>\n";
}

class UpdateInfo : public ::testing::Test {
 protected:
  std::string Written() { return ReadBytes(std::filesystem::path(CUpdatePath(L"UpdateInfo.xml").FullPathW)); }
  TestDevice device;
  MapSource source;
};

TEST_F(UpdateInfo, TheExampleDevice) {
  device.AddPlatformLibrary(L"DUVPlatformLib.dll");
  const std::wstring sep(1, os::kPathSeparator);
  // The path already ends with the separator, and the expectation shows it kept as given.
  device.Describe(SOFTWARE, L"C:\\Device\\Software" + sep);
  // One name uses '/' and the other '\\', and the expected list holds only the file name of each.
  source.FetchedPackages = {L"2018/software_2_05.upd", L"icons\\icons_1_02.upd"};
  // The old file is much longer than the new one, and the exact byte comparison proves the file is
  // truncated rather than partly overwritten.
  PutInTempFolder(L"UpdateInfo.xml", std::string(5000, 'x'));  // an old file leaves nothing behind
  ASSERT_TRUE(source.WriteUpdateInfo());
  EXPECT_EQ(Written(),
            Utf16Le(Expected(L"true",
                             L"\t\t<SOFTWARE>\n\t\t\t<Path>C:\\Device\\Software" + sep + L"</Path>\n\t\t</SOFTWARE>\n",
                             L"\t<UpdateList>\n\t\t<Update>software_2_05.upd</Update>\n"
                             L"\t\t<Update>icons_1_02.upd</Update>\n\t</UpdateList>\n"),
                    true));
}

TEST_F(UpdateInfo, NoPackagesNoLibraryAndEscapedLocations) {
  // Without a trailing separator, the written location gains one. '&' and '<' come out escaped,
  // and without a platform library the flag is false.
  device.Describe(SOFTWARE, L"D:\\A&B<C");
  ASSERT_TRUE(source.WriteUpdateInfo());
  const std::wstring sep(1, os::kPathSeparator);
  EXPECT_EQ(Written(), Utf16Le(Expected(L"false",
                                        L"\t\t<SOFTWARE>\n\t\t\t<Path>D:\\A&amp;B&lt;C" + sep +
                                            L"</Path>\n\t\t</SOFTWARE>\n",
                                        L"\t<UpdateList />\n"),
                               true));
  // A duplicate package name is written twice, not merged: the first and last match of the entry
  // differ.
  source.FetchedPackages = {L"same.upd", L"same.upd"};
  ASSERT_TRUE(source.WriteUpdateInfo());
  const std::string bytes = Written();
  const std::string entry = Utf16Le(L"<Update>same.upd</Update>", false);
  EXPECT_NE(bytes.find(entry), bytes.rfind(entry));
}

TEST_F(UpdateInfo, AFileThatCannotBeWrittenFails) {
  PutInTempFolder(L"UpdateInfo.xml", "old");
  // A read-only file makes WriteUpdateInfo fail rather than succeed silently.
  ASSERT_TRUE(os::SetAttributes(CUpdatePath(L"UpdateInfo.xml").FullPathW, os::kAttributeReadOnly));
  EXPECT_FALSE(source.WriteUpdateInfo());
  // Clearing the attribute again lets later tests overwrite or remove the file in the shared
  // temporary folder.
  os::SetAttributes(CUpdatePath(L"UpdateInfo.xml").FullPathW, os::kAttributeNormal);
}

}  // namespace
