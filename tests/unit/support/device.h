// A device for tests: an OEM folder (through SYSTEMROOT) with component information
// files, installed components with Version.xml files, and an update source folder whose
// files a FolderSource copies into the temporary folder.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/update.h"
#include "platform/component_type.h"
#include "unit/support/temp_dir.h"

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::wstring& value);
  ~ScopedEnv();

 private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};

class TestDevice {
 public:
  TestDevice();
  // Writes OEM/ComponentInfo/<type>_info.xml with a Path and, when given, a version folder.
  void Describe(ComponentType type, const std::wstring& path, const std::wstring& versionFolder = L"");
  // Writes <folder>/Version.xml for a component.
  void Install(const std::wstring& folder, const std::wstring& name, const std::wstring& type,
               int major, int minor, const std::wstring& date, const std::wstring& preRelease = L"");
  void AddPlatformLibrary(const std::wstring& fileName);
  std::wstring Root() const { return dir_.path().wstring(); }
  std::wstring Path(const std::wstring& relative) const;

 private:
  TempDir dir_;
  ScopedEnv systemRoot_;
};

// Writes a file into the temporary folder of the program (where fetched files land).
void PutInTempFolder(const std::wstring& name, const std::string& bytes);
void ClearTempFolderForTest();

// An update source whose files come from a map (name -> bytes), recording every fetch.
// A name missing from the map fails; a signature is checked with VerifyPackage.
class MapSource final : public Update {
 public:
  bool FetchFile(const std::wstring& name, const wchar_t* signature) override;
  bool Open() override { return true; }
  bool IsNetworkSource() override { return network; }

  std::map<std::wstring, std::string> files;
  std::vector<std::wstring> fetched;
  bool network = true;
};

// An index file text: entries of (id, links of from/to/file/signature).
struct Link {
  std::wstring from, to, file, signature;
};
std::string IndexXml(const std::vector<std::pair<std::wstring, std::vector<Link>>>& entries);
