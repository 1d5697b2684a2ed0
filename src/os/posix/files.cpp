// Files on the Linux host, with the Windows semantics the program relies on: names found
// regardless of the case of A-Z, and read-only files that cannot be deleted or replaced
// (also for root, whom the file system itself would let through).
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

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
  // The change goes through a descriptor opened without following a link, so a link
  // planted under this name changes nothing but fails.
  const int fd = open(Resolve(path).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  bool done = false;
  if (fstat(fd, &info) == 0) {
    mode_t mode = info.st_mode & 07777;
    if (attributes & kAttributeReadOnly) {
      mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
    } else {
      mode |= S_IWUSR;
    }
    done = fchmod(fd, mode) == 0;
  }
  close(fd);
  return done;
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
  // A link of the target's name is replaced itself; what it points at is not looked at.
  if (lstat(target.c_str(), &info) == 0 && !S_ISLNK(info.st_mode) && (S_ISDIR(info.st_mode) || ReadOnly(info))) {
    return false;
  }
  return std::rename(Resolve(from).c_str(), target.c_str()) == 0;
}

std::wstring NativePath(const std::wstring& path) { return FromUtf8(Resolve(path)); }

std::string NarrowPath(const std::wstring& path) { return Resolve(path); }

std::filesystem::path FileSystemPath(const std::wstring& path) { return std::filesystem::path(ToUtf8(path)); }

std::wstring FromFileSystemPath(const std::filesystem::path& path) { return FromUtf8(path.native()); }

namespace {

// True when the block device (or the disk holding the partition) is removable.
bool RemovableDevice(const std::string& device) {
  if (device.rfind("/dev/", 0) != 0) return false;
  char real[PATH_MAX];
  if (realpath(device.c_str(), real) == nullptr) return false;
  const std::string name = std::string(real).substr(std::string(real).rfind('/') + 1);
  // /sys/class/block/<name> is the disk or, for a partition, a child of its disk.
  char link[PATH_MAX];
  const std::string entry = "/sys/class/block/" + name;
  std::string disk = name;
  if (realpath(entry.c_str(), link) != nullptr) {
    std::ifstream partition(entry + "/partition");
    if (partition) {
      std::string parent = link;
      parent = parent.substr(0, parent.rfind('/'));
      disk = parent.substr(parent.rfind('/') + 1);
    }
  }
  std::ifstream removable("/sys/block/" + disk + "/removable");
  int flag = 0;
  return removable >> flag && flag == 1;
}

// /proc/mounts escapes spaces and other characters in octal.
std::string Unescape(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const bool octal = field[i] == '\\' && i + 3 < field.size() &&
                       field.find_first_not_of("01234567", i + 1) >= i + 4;
    if (octal) {
      out.push_back(static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8)));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

}  // namespace

std::vector<std::wstring> RemovableDriveRoots() {
  std::vector<std::string> found;
  std::ifstream mounts("/proc/mounts");
  std::string device, mountPoint, rest;
  while (mounts >> device >> mountPoint && std::getline(mounts, rest)) {
    if (RemovableDevice(device)) found.push_back(Unescape(mountPoint));
  }
  std::sort(found.begin(), found.end());
  if (const char* test = std::getenv("TALVEX_TEST_REMOVABLE_MEDIA")) {
    std::string list = test;
    for (std::size_t start = 0; start <= list.size();) {
      const std::size_t end = std::min(list.find(':', start), list.size());
      if (end > start) found.push_back(list.substr(start, end - start));
      start = end + 1;
    }
  }
  std::vector<std::wstring> roots;
  for (std::string root : found) {
    struct stat info;
    if (stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;  // no readable medium
    if (root.back() != '/') root += '/';
    roots.push_back(FromUtf8(root));
  }
  return roots;
}

bool CreateFolderTree(const std::wstring& folder) {
  const std::string path = Resolve(folder);
  if (path.empty()) return false;
  for (std::size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos == path.size() || path[pos] == '/') {
      const std::string prefix = path.substr(0, pos);
      if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
  }
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

namespace {
// The working folder, open for the rest of the process once claimed.
int HeldFolder = -1;
}  // namespace

FolderClaim ClaimPrivateFolder(const std::wstring& folder) {
  std::string path = Resolve(folder);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return FolderClaim::NotCreated;
  // Linux cannot hold a folder against renaming: only its parent decides who may rename
  // it. The parent must belong to root or to us, and when others may write to it, it
  // must keep them from renaming what is not theirs (the sticky bit, as on /tmp).
  const std::size_t slash = path.rfind('/');
  const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat info;
  if (stat(parent.c_str(), &info) != 0) return FolderClaim::NotCreated;
  if ((info.st_uid != 0 && info.st_uid != geteuid()) ||
      ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0)) {
    return FolderClaim::Refused;
  }
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return FolderClaim::NotCreated;
  // Whatever stands there now is checked through one descriptor opened without following
  // a link: the checks and the tightened mode apply to the very folder that is used.
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // A plain file there only means no folder can be made; a link or anything else is refused.
    const bool file = lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    return file ? FolderClaim::NotCreated : FolderClaim::Refused;
  }
  if (fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() || fchmod(fd, 0700) != 0) {
    close(fd);
    return FolderClaim::Refused;
  }
  if (HeldFolder >= 0) close(HeldFolder);
  HeldFolder = fd;
  return FolderClaim::Held;
}

struct FileForWriting {
  int fd;
};

FileForWriting* CreateForWriting(const std::wstring& path) {
  const std::string native = Resolve(path);
  struct stat info;
  // A link of this name is replaced by the new file, never followed to its target.
  if (lstat(native.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && unlink(native.c_str()) != 0) return nullptr;
  // Not blocking: a FIFO planted here must not stall the open (it is refused below).
  const int fd = open(native.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  // Only a writable plain file is taken. No sharing: a second opener through this port
  // fails while the file is open. The checks and the lock come before the truncation,
  // so a refused opener destroys nothing.
  const bool usable = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && !ReadOnly(info) &&
                      flock(fd, LOCK_EX | LOCK_NB) == 0 && fcntl(fd, F_SETFL, 0) == 0 && ftruncate(fd, 0) == 0;
  if (!usable) {
    close(fd);
    return nullptr;
  }
  return new FileForWriting{fd};
}

std::uint32_t Write(FileForWriting* file, const void* data, std::uint32_t count) {
  if (file == nullptr) return 0;
  std::uint32_t done = 0;
  const auto* bytes = static_cast<const char*>(data);
  while (done < count) {
    const ssize_t n = ::write(file->fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::uint32_t>(n);
  }
  return done;
}

void Close(FileForWriting* file) {
  if (file == nullptr) return;
  close(file->fd);
  delete file;
}

struct FindSearch {
  std::vector<FindData> entries;
  std::size_t next = 0;
};

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Wildcard match as the Windows listing does it: * and ?, A-Z folded; "*.*" is all.
bool Matches(const char* pattern, const char* name) {
  if (*pattern == '\0') return *name == '\0';
  if (*pattern == '*') {
    for (const char* rest = name;; ++rest) {
      if (Matches(pattern + 1, rest)) return true;
      if (*rest == '\0') return false;
    }
  }
  if (*name == '\0') return false;
  if (*pattern != '?' && Lower(*pattern) != Lower(*name)) return false;
  return Matches(pattern + 1, name + 1);
}

bool ListedBefore(const FindData& a, const FindData& b) {
  // "." and ".." first, then names in case-insensitive order, as NTFS lists them.
  auto rank = [](const FindData& e) { return e.name == L"." ? 0 : e.name == L".." ? 1 : 2; };
  if (rank(a) != rank(b)) return rank(a) < rank(b);
  const std::string x = ToUtf8(a.name), y = ToUtf8(b.name);
  return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                      [](char p, char q) { return Lower(p) < Lower(q); });
}

}  // namespace

FindSearch* FindFirst(const std::wstring& pattern, FindData* entry) {
  const std::size_t slash = pattern.rfind(L'/');
  const std::wstring folder = slash == std::wstring::npos ? L"." : pattern.substr(0, slash + 1);
  const std::string wanted = ToUtf8(slash == std::wstring::npos ? pattern : pattern.substr(slash + 1));
  const std::string native = Resolve(folder);
  DIR* dir = opendir(native.c_str());
  if (dir == nullptr) return nullptr;
  auto* search = new FindSearch;
  while (dirent* item = readdir(dir)) {
    if (wanted != "*.*" && !Matches(wanted.c_str(), item->d_name)) continue;
    FindData data;
    data.name = FromUtf8(item->d_name);
    const std::string full = native + (native.back() == '/' ? "" : "/") + item->d_name;
    data.attributes = AttributesOf(FromUtf8(full));
    struct stat info;
    if (lstat(full.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
      // Listed as Windows lists a link: a reparse point, a folder when it leads to one.
      const bool folder = data.attributes != kInvalidAttributes && (data.attributes & kAttributeDirectory) != 0;
      data.attributes = kAttributeReparsePoint | (folder ? kAttributeDirectory : 0);
    }
    if (data.attributes == kInvalidAttributes) continue;
    search->entries.push_back(data);
  }
  closedir(dir);
  std::sort(search->entries.begin(), search->entries.end(), ListedBefore);
  if (!FindNext(search, entry)) {
    delete search;
    return nullptr;
  }
  return search;
}

bool FindNext(FindSearch* search, FindData* entry) {
  if (search == nullptr || search->next >= search->entries.size()) return false;
  *entry = search->entries[search->next++];
  return true;
}

void EndFind(FindSearch* search) { delete search; }

}  // namespace os
