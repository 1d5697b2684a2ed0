// Paths in the temporary folder, where every file the program fetches, unpacks, writes
// or starts lives: the system's temporary path, then "DUV_Talvex_Software_Updates".
#pragma once

#include <string>

// The system's temporary path without a trailing separator, looked up once. When there
// is none, the user is told and the program ends with exit code 1.
const std::wstring& TempRoot();

// A full path under the temporary root, split into its folder part (up to and including
// the last separator) and its file-name part, each as wide, narrow and native text.
class CQualifiedPath {
 public:
  virtual ~CQualifiedPath() = default;

  // True when the full path exists, as a file or a folder.
  bool Exists() const;
  // The full path's existence when the file-name part is empty, else the folder part's.
  bool FolderExists() const;

  std::wstring FileNameW;
  std::wstring FullPathW;
  std::wstring FolderW;
  std::string FileNameA;
  std::string FullPathA;
  std::string FolderA;
  std::wstring FileNameT;
  std::wstring FullPathT;
  std::wstring FolderT;

 protected:
  // Fills every field from the root, the relative name and the suffix.
  void Compose(const std::wstring& relativeName, const std::wstring& suffix);
};

class CQualifiedDataPath : public CQualifiedPath {};

class CUpdatePath : public CQualifiedDataPath {
 public:
  // The temporary folder itself.
  CUpdatePath();
  // A file in the temporary folder.
  explicit CUpdatePath(const std::wstring& fileName);

  // True when `create` is false, when the folder part exists or when it was created.
  virtual bool EnsureFolder(bool create);
};

// The name of the temporary folder under the root.
inline constexpr wchar_t kUpdateFolderName[] = L"DUV_Talvex_Software_Updates";
