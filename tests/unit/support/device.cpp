/*
 * Support code that builds a throwaway device for the unit tests. ScopedEnv sets an environment
 * variable and puts back its earlier state when destroyed. TestDevice creates a fresh folder and
 * points SYSTEMROOT at it, then writes component information and Version.xml files as UTF-8 XML.
 * Narrow and Escape turn wide text into that XML. The temporary-folder helpers and MapSource write
 * into the folder that CUpdatePath names. MapSource answers each fetch from its map and stores the
 * file there, checking any signature. IndexXml builds the index text that such a source can serve.
 */
#include "unit/support/device.h"

#include <cstdlib>
#include <filesystem>

#include "os/os.h"
#include "system/qualified_path.h"
#include "updates/package_signature.h"
#include "util/directory_iterator.h"

namespace {

// Encodes each wide character as UTF-8 in one to three bytes. For example, U+00E9 becomes 0xC3
// 0xA9, and U+20AC becomes 0xE2 0x82 0xAC.
std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) {
    const auto u = static_cast<unsigned long>(c);
    if (u < 0x80) {
      out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (u >> 6)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (u >> 12)));
      out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
  }
  return out;
}

// Only '&' and '<' are replaced, which is enough for element text. Escaping runs after narrowing,
// and every byte of a multi-byte sequence is at least 0x80, so it can never match either
// character.
std::string Escape(const std::wstring& text) {
  std::string out;
  for (char c : Narrow(text)) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else out += c;
  }
  return out;
}

const std::wstring kSep(1, os::kPathSeparator);

}  // namespace

// Remembers whether the variable existed, and its old value, before overwriting it. The destructor
// relies on both.
ScopedEnv::ScopedEnv(const char* name, const std::wstring& value) : name_(name) {
  if (const char* old = std::getenv(name)) {
    had_ = true;
    old_ = old;
  }
#ifdef _WIN32
  _putenv_s(name, Narrow(value).c_str());
#else
  setenv(name, Narrow(value).c_str(), 1);
#endif
}

ScopedEnv::~ScopedEnv() {
#ifdef _WIN32
  // On Windows, _putenv_s with an empty value removes the variable, so a variable that was absent
  // before is gone again.
  _putenv_s(name_.c_str(), had_ ? old_.c_str() : "");
#else
  if (had_) setenv(name_.c_str(), old_.c_str(), 1);
  else unsetenv(name_.c_str());
#endif
}

// Members are built in declaration order, so the folder exists before SYSTEMROOT points at it. On
// destruction SYSTEMROOT is restored first, and then the folder is removed.
TestDevice::TestDevice() : systemRoot_("SYSTEMROOT", dir_.path().wstring()) {
  // Created up front so that Describe can write its files without making folders.
  std::filesystem::create_directories(dir_.path() / L"OEM" / L"ComponentInfo");
}

// Plain concatenation with the platform separator and no normalisation. Path(L"a") gives
// "<root><sep>a".
std::wstring TestDevice::Path(const std::wstring& relative) const { return Root() + kSep + relative; }

void TestDevice::Describe(ComponentType type, const std::wstring& path, const std::wstring& versionFolder) {
  // The file name is the lowercased table name, so the SOFTWARE type writes software_info.xml.
  std::wstring name = ComponentTypeNames[type];
  for (auto& c : name) c = static_cast<wchar_t>(std::towlower(c));
  std::string xml = "<ComponentInfo><Path>" + Escape(path) + "</Path>";
  // The version folder element is written only when one is given.
  if (!versionFolder.empty()) xml += "<FolderContainingVersionXML>" + Escape(versionFolder) + "</FolderContainingVersionXML>";
  xml += "</ComponentInfo>";
  WriteBytes(dir_.path() / L"OEM" / L"ComponentInfo" / (name + L"_info.xml"), xml);
}

void TestDevice::Install(const std::wstring& folder, const std::wstring& name, const std::wstring& type,
                         int major, int minor, const std::wstring& date, const std::wstring& preRelease) {
  std::filesystem::create_directories(std::filesystem::path(folder));
  // Type and date are narrowed but not escaped. PreRelease is always written, even when empty, and
  // the prerequisite list is always empty.
  WriteBytes(std::filesystem::path(folder) / L"Version.xml",
             "<VersionInfo><Name>" + Escape(name) + "</Name><Type>" + Narrow(type) +
                 "</Type><VersionData><MajorVersion>" + std::to_string(major) + "</MajorVersion><MinorVersion>" +
                 std::to_string(minor) + "</MinorVersion><Date>" + Narrow(date) + "</Date><PreRelease>" +
                 Escape(preRelease) + "</PreRelease></VersionData><PrerequisiteData/></VersionInfo>");
}

void TestDevice::AddPlatformLibrary(const std::wstring& fileName) {
  // Creates the named file directly in the OEM folder with a two-byte body.
  WriteBytes(dir_.path() / L"OEM" / fileName, "MZ");
}

void PutInTempFolder(const std::wstring& name, const std::string& bytes) {
  WriteBytes(std::filesystem::path(CUpdatePath(name).FullPathW), bytes);
}

void ClearTempFolderForTest() {
  const std::filesystem::path folder(CUpdatePath().FullPathW);
  std::error_code ignored;
  // With the error-code overload, a missing folder simply yields no entries. Each entry is made
  // writable before removal, so files left read-only by a test can still go. Failures are ignored.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

bool MapSource::FetchFile(const std::wstring& name, const wchar_t* signature) {
  // Every requested name is recorded, including names that are not in the map.
  fetched.push_back(name);
  const auto found = files.find(name);
  if (found == files.end()) return false;
  // The file lands under the part after the last '/'. For example, "2018/software_2_05.upd" is
  // stored as software_2_05.upd. A name without '/' is used whole.
  const std::wstring last = name.substr(name.rfind(L'/') == std::wstring::npos ? 0 : name.rfind(L'/') + 1);
  PutInTempFolder(last, found->second);
  // With no signature the fetch succeeds once the file is written. Otherwise the result is
  // VerifyPackage's check of the file as it landed.
  return signature == nullptr || VerifyPackage(CUpdatePath(last).FullPathW, signature);
}

std::string IndexXml(const std::vector<std::pair<std::wstring, std::vector<Link>>>& entries) {
  std::string xml = "<updates>";
  for (const auto& [id, links] : entries) {
    xml += "<component><id>" + Escape(id) + "</id>";
    for (const auto& link : links) {
      xml += "<version><from>" + Escape(link.from) + "</from><to>" + Escape(link.to) + "</to><update><file>" +
             Escape(link.file) + "</file><signature>" + Narrow(link.signature) + "</signature></update></version>";
    }
    xml += "</component>";
  }
  return xml + "</updates>";
}
