// Files on the Linux host, with the Windows semantics the program relies on: names found
// regardless of the case of A-Z, and read-only files that cannot be deleted or replaced
// (also for root, whom the file system itself would let through).
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "os/os.h"
#include "os/posix/native_text.h"

namespace os {

namespace {

using posix::FromUtf8;
using posix::ToUtf8;

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool Present(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// The path in bytes, with missing components matched regardless of case.
std::string Resolve(const std::wstring& path) {
  const std::string given = ToUtf8(path);
  if (given.empty() || Present(given)) return given;
  std::string resolved;
  std::size_t pos = 0;
  while (pos < given.size()) {
    std::size_t end = given.find('/', pos);
    if (end == std::string::npos) end = given.size();
    const std::string part = given.substr(pos, end - pos);
    std::string next = resolved + part;
    if (!part.empty() && part != "." && part != ".." && !Present(next)) {
      if (DIR* dir = opendir(resolved.empty() ? "." : resolved.c_str())) {
        while (dirent* entry = readdir(dir)) {
          if (SameIgnoringCase(entry->d_name, part)) {
            next = resolved + entry->d_name;
            break;
          }
        }
        closedir(dir);
      }
    }
    resolved = next;
    if (end < given.size()) resolved += '/';
    pos = end + 1;
  }
  return resolved;
}

bool ReadOnly(const struct stat& info) { return (info.st_mode & S_IWUSR) == 0; }

}  // namespace

std::uint32_t AttributesOf(const std::wstring& path) {
  struct stat info;
  if (stat(Resolve(path).c_str(), &info) != 0) return kInvalidAttributes;
  std::uint32_t attributes = 0;
  if (S_ISDIR(info.st_mode)) attributes |= kAttributeDirectory;
  if (ReadOnly(info)) attributes |= kAttributeReadOnly;
  return attributes == 0 ? kAttributeNormal : attributes;
}

bool SetAttributes(const std::wstring& path, std::uint32_t attributes) {
  const std::string native = Resolve(path);
  struct stat info;
  if (stat(native.c_str(), &info) != 0) return false;
  mode_t mode = info.st_mode & 07777;
  if (attributes & kAttributeReadOnly) {
    mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
  } else {
    mode |= S_IWUSR;
  }
  return chmod(native.c_str(), mode) == 0;
}

bool RemoveFile(const std::wstring& path) {
  const std::string native = Resolve(path);
  struct stat info;
  if (lstat(native.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
  if (!S_ISLNK(info.st_mode) && ReadOnly(info)) return false;
  return unlink(native.c_str()) == 0;
}

bool MoveFileOver(const std::wstring& from, const std::wstring& to) {
  const std::string target = Resolve(to);
  struct stat info;
  if (stat(target.c_str(), &info) == 0 && (S_ISDIR(info.st_mode) || ReadOnly(info))) return false;
  return std::rename(Resolve(from).c_str(), target.c_str()) == 0;
}

std::wstring NativePath(const std::wstring& path) { return FromUtf8(Resolve(path)); }

}  // namespace os
