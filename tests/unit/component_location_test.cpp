// Component locations from the OEM folder, the platform library, and version strings of
// executables read by the program's own reader and by the system.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "os/os.h"
#include "system/component_location.h"
#include "unit/support/device.h"
#include "util/pe_version.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

const std::wstring kSep(1, os::kPathSeparator);

TEST(ComponentLocation, ReadsPathAndVersionFolder) {
  TestDevice device;
  // The OEM folder is the device root plus OEM, with a trailing separator.
  EXPECT_EQ(OemFolder(), device.Root() + kSep + L"OEM" + kSep);

  device.Describe(SOFTWARE, L"C:\\Program Files\\Device\\Software");
  std::wstring location, folder;
  EXPECT_TRUE(ComponentLocation(SOFTWARE, &location, &folder));
  // A missing trailing separator is added; with no version folder described, the second output is
  // empty.
  EXPECT_EQ(location, L"C:\\Program Files\\Device\\Software" + kSep);
  EXPECT_EQ(folder, L"");

  device.Describe(SOFTWARE, L"C:\\Apps" + kSep, L"D:\\Data" + kSep);
  location = folder = L"";
  ComponentLocation(SOFTWARE, &location, &folder);
  // A described version folder comes back as given, including its separator.
  EXPECT_EQ(folder, L"D:\\Data" + kSep);
  location = L"";
  // The folder argument can be left out.
  ComponentLocation(SOFTWARE, &location);
  EXPECT_EQ(location, L"C:\\Apps" + kSep);

  device.Describe(ICONS, L"");
  location = folder = L"";
  ComponentLocation(ICONS, &location, &folder);
  // An empty description gives an empty location.
  EXPECT_EQ(location, L"");

  // ComponentInfo files the reader must not take: a lower-case root element, a file with only a
  // version folder, and unfinished XML. For these types, and for UNKNOWN and PLATFORM, the call
  // still succeeds, with both outputs empty.
  const std::pair<const char*, const char*> ignored[] = {
      {"map_info.xml", "<componentinfo><Path>C:\\x</Path></componentinfo>"},
      {"eyegaze_info.xml", "<ComponentInfo><FolderContainingVersionXML>D:\\y</FolderContainingVersionXML></ComponentInfo>"},
      {"voice_info.xml", "<ComponentInfo><Path>C:\\x"},
  };
  for (const auto& [file, xml] : ignored) {
    WriteBytes(std::filesystem::path(device.Path(L"OEM")) / L"ComponentInfo" / file, xml);
  }
  for (ComponentType type : {MAP, EYEGAZE, VOICE, UNKNOWN, PLATFORM}) {
    location = folder = L"";
    EXPECT_TRUE(ComponentLocation(type, &location, &folder));
    EXPECT_EQ(location + folder, L"") << type;
  }
}

TEST(PlatformLibraryPresent, ReleaseOrDebugBuild) {
  TestDevice device;
  // A fresh device has no library file.
  EXPECT_FALSE(PlatformLibraryPresent());
  // The debug name, ending in d, counts as present, and so does the release name on a second
  // device.
  device.AddPlatformLibrary(L"DUVPlatformLibd.dll");
  EXPECT_TRUE(PlatformLibraryPresent());
  TestDevice other;
  other.AddPlatformLibrary(L"DUVPlatformLib.dll");
  EXPECT_TRUE(PlatformLibraryPresent());
}

std::wstring Samples() {
  const char* dir = std::getenv("TALVEX_TEST_EXECUTABLES");
  EXPECT_NE(dir, nullptr) << "run the tests through ctest";
  // An empty prefix when the variable is missing, after the recorded failure, so the lookups fail
  // instead of crashing.
  return dir == nullptr ? std::wstring() : std::wstring(dir, dir + std::strlen(dir)) + kSep;
}

struct VersionCase {
  const wchar_t* file;
  bool found;
  const wchar_t* description;
};

TEST(FileVersionString, ReadsTheUsEnglishUnicodeTableOnly) {
  // The key matches in any letter case, while the value keeps its own. An executable with only a
  // German string table gives nothing, and a failed lookup leaves the value as it was.
  const VersionCase cases[] = {
      {L"BXUpdateTool.exe", true, L"Bremlix Update Tool"},
      {L"tool-other-case.exe", true, L"bremlix update tool"},
      {L"tool-other-description.exe", true, L"Some Other Tool"},
      {L"tool-german-only.exe", false, L"(unchanged)"},
  };
  for (const auto& c : cases) {
    std::wstring value = L"(unchanged)";
    EXPECT_EQ(GetFileVersionString(Samples() + c.file, L"FileDescription", &value), c.found) << c.file;
    EXPECT_EQ(value, c.description) << c.file;
    value = L"(unchanged)";
    EXPECT_EQ(GetFileVersionString(Samples() + c.file, L"filedescription", &value), c.found) << c.file;
  }
  std::wstring value = L"(unchanged)";
  EXPECT_FALSE(GetFileVersionString(Samples() + L"BXUpdateTool.exe", L"NoSuchKey", &value));
  EXPECT_FALSE(GetFileVersionString(Samples() + L"missing.exe", L"FileDescription", &value));
  EXPECT_EQ(value, L"(unchanged)");
}

TEST(PeVersionString, RefusesMalformedImages) {
  const std::string image = ReadBytes(std::filesystem::path(Samples() + L"BXUpdateTool.exe"));
  std::wstring value;
  ASSERT_TRUE(PeVersionString(image, L"ProductName", &value));
  EXPECT_EQ(value, L"Talvex");
  // Cut before the headers end, and inside the version data just after the key.
  const std::string key("P\0r\0o\0d\0u\0c\0t\0N\0a\0m\0e\0", 22);
  // Two bytes past the end of the key, inside the data that follows it.
  const std::size_t inside = image.find(key) + key.size() + 2;
  ASSERT_NE(image.find(key), std::string::npos);
  // Cuts at 0, at 2 (only MZ), at 64, at 300 and inside the value: every truncated image is
  // refused.
  for (std::size_t cut : {std::size_t{0}, std::size_t{2}, std::size_t{64}, std::size_t{300}, inside}) {
    EXPECT_FALSE(PeVersionString(image.substr(0, cut), L"ProductName", &value)) << cut;
  }
  // An MZ signature followed by 0xFF bytes, so every header field that is read holds all ones.
  EXPECT_FALSE(PeVersionString("MZ" + std::string(100, '\xFF'), L"ProductName", &value));
}

#ifdef _WIN32
// The program's own reader must agree with the system's on the system's own programs.
TEST(PeVersionString, AgreesWithTheSystemOnItsPrograms) {
  wchar_t folder[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(folder, MAX_PATH), 0u);
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder))) {
    // At most 40 executables are compared; later entries are still iterated but skipped.
    if (entry.path().extension() != L".exe" || compared >= 40) continue;
    const std::string image = ReadBytes(entry.path());
    for (const wchar_t* key : {L"FileDescription", L"CompanyName", L"ProductVersion"}) {
      // Both sides start at a dash, so a value that one side leaves unset shows up as a mismatch.
      std::wstring ours = L"-", theirs = L"-";
      const bool ourFound = PeVersionString(image, key, &ours);
      const bool theirFound = os::FileVersionString(entry.path().wstring(), key, &theirs);
      EXPECT_EQ(ourFound, theirFound) << entry.path() << " " << key;
      EXPECT_EQ(ours, theirs) << entry.path() << " " << key;
    }
    ++compared;
  }
  // At least 11 executables must have been compared for the agreement to count.
  EXPECT_GT(compared, 10);
}
#endif

}  // namespace
