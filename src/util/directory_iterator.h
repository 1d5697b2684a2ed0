// Walks the entries of a folder that match a pattern.
#pragma once

#include <string>

#include "os/os.h"

class DirectoryIterator {
 public:
  enum Mode : unsigned { Files = 1, Directories = 2, Both = 3 };

  // Positions the iterator on the first matching entry of the wanted kind, if any.
  DirectoryIterator(unsigned mode, const std::wstring& pattern);
  ~DirectoryIterator();
  DirectoryIterator(const DirectoryIterator&) = delete;
  DirectoryIterator& operator=(const DirectoryIterator&) = delete;

  bool Positioned() const { return positioned_; }
  // Moves to the next entry of any kind; false when there is none.
  bool Next();
  bool IsDirectory() const { return (Current.attributes & os::kAttributeDirectory) != 0; }
  // A directory whose name starts with "." (".", ".." and names like ".config").
  bool IsDotDirectory() const { return IsDirectory() && !Current.name.empty() && Current.name[0] == L'.'; }
  void Close();

  // The entry the iterator stands on.
  os::FindData Current;

 private:
  bool positioned_ = false;
  os::FindSearch* search_ = nullptr;
};
