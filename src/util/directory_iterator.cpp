/*
 * Wraps the platform's find-first/find-next search so a loop can start on the first entry of the
 * wanted kind and step with Next until it returns false; Close ends the search and may be called
 * more than once.
 */
#include "util/directory_iterator.h"

DirectoryIterator::DirectoryIterator(unsigned mode, const std::wstring& pattern) {
  Close();
  Current = os::FindData();
  search_ = os::FindFirst(pattern, &Current);
  if (search_ == nullptr) return;
  for (;;) {
    if (IsDirectory() ? (mode & Directories) != 0 : (mode & Files) != 0) {
      positioned_ = true;
      return;
    }
    if (!os::FindNext(search_, &Current)) return;
  }
}

DirectoryIterator::~DirectoryIterator() { Close(); }

bool DirectoryIterator::Next() { return os::FindNext(search_, &Current); }

void DirectoryIterator::Close() {
  if (search_ != nullptr) os::EndFind(search_);
  search_ = nullptr;
  positioned_ = false;
}
