// Processes, waits, code trust and the environment on the Linux host.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "build_settings.h"
#include "os/os.h"
#include "os/posix/authenticode.h"
#include "os/posix/native_text.h"
#include "util/pe_version.h"

namespace os {

std::wstring TempPath() {
  const char* dir = std::getenv("TMPDIR");
  std::string path = dir != nullptr && *dir != '\0' ? dir : "/tmp";
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return posix::FromUtf8(path);
}

std::wstring ExpandEnvironment(const std::wstring& text) {
  std::wstring out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t open = text.find(L'%', pos);
    const std::size_t close = open == std::wstring::npos ? open : text.find(L'%', open + 1);
    if (close == std::wstring::npos) {
      out += text.substr(pos);
      break;
    }
    out += text.substr(pos, open - pos);
    const std::string name = posix::ToUtf8(text.substr(open + 1, close - open - 1));
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    if (value != nullptr) {
      out += posix::FromUtf8(value);
      pos = close + 1;
    } else {
      out += text.substr(open, close - open);  // left as written; the closing % may open the next
      pos = close;
    }
  }
  return out;
}

bool FileVersionString(const std::wstring& file, const std::wstring& key, std::wstring* value) {
  // The file is mapped, not copied: the reader touches only the pages it needs, so a
  // huge file from a hostile source costs no memory. Only a plain file is read.
  const int fd = open(NarrowPath(file).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) {
    close(fd);
    return false;
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  void* image = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (image == MAP_FAILED) return false;
  const bool found = PeVersionString(std::string_view(static_cast<const char*>(image), size), key, value);
  munmap(image, size);
  return found;
}

bool IsWindows8OrLater() { return true; }

std::uint32_t CurrentProcessId() { return static_cast<std::uint32_t>(getpid()); }

void TimedWait(unsigned milliseconds) {
  timespec left{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

namespace {
struct ThreadStart {
  void (*routine)(void*);
  void* argument;
};

void* ThreadMain(void* param) {
  ThreadStart start = *static_cast<ThreadStart*>(param);
  delete static_cast<ThreadStart*>(param);
  start.routine(start.argument);
  return nullptr;
}
}  // namespace

bool StartThread(void (*routine)(void*), void* argument) {
  auto* start = new ThreadStart{routine, argument};
  pthread_t thread;
  if (pthread_create(&thread, nullptr, ThreadMain, start) != 0) {
    delete start;
    return false;
  }
  pthread_detach(thread);
  return true;
}

// The host has no idle timers the program needs to hold off.
void KeepAwake() {}

void Exit(int code) { std::exit(code); }

bool StartProgram(const std::wstring& file, const std::wstring& parameters,
                  const std::wstring& folder) {
  // The installer tool is a Windows program: it runs through Wine. The parameters are
  // one argument; no shell sees any of these texts.
  const std::string program = posix::ToUtf8(NativePath(file));
  const std::string argument = posix::ToUtf8(parameters);
  const std::string directory = posix::ToUtf8(NativePath(folder));

  // A close-on-exec pipe tells the parent whether exec succeeded.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  const pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (child == 0) {
    close(report[0]);
    setsid();
    int error = 0;
    // Wine's own diagnostics would follow the run's last line on the console: they are
    // off unless the user asked for some.
    setenv("WINEDEBUG", "-all", 0);
    if (chdir(directory.c_str()) == 0) {
      execlp("wine", "wine", program.c_str(), argument.c_str(), static_cast<char*>(nullptr));
    }
    error = errno;
    ssize_t unused = write(report[1], &error, sizeof error);
    (void)unused;
    _exit(127);
  }
  close(report[1]);
  int error = 0;
  ssize_t got;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got > 0) {
    waitpid(child, nullptr, 0);
    return false;
  }
  return true;
}

struct HeldFile {
  int fd;
};

HeldFile* HoldFile(const std::wstring& path) {
  // Only a plain file: a link of this name is not followed, a FIFO does not stall.
  const int fd = open(NarrowPath(path).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info;
  // Writers of this port take the same lock exclusively: none can open the file now.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flock(fd, LOCK_SH | LOCK_NB) != 0) {
    close(fd);
    return nullptr;
  }
  return new HeldFile{fd};
}

void Release(HeldFile* file) {
  if (file == nullptr) return;
  close(file->fd);
  delete file;
}

namespace {
// The held file, read through its own descriptor: the bytes checked are those of the file
// that is held, whatever happens to its name.
class HeldImage : public posix::ImageSource {
 public:
  explicit HeldImage(int fd) : fd_(fd) {
    struct stat info;
    size_ = fstat(fd, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  }
  std::uint64_t Size() const override { return size_; }
  bool Read(std::uint64_t offset, void* into, std::size_t count) const override {
    auto* bytes = static_cast<char*>(into);
    while (count > 0) {
      const ssize_t got = pread(fd_, bytes, count, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      bytes += got;
      offset += static_cast<std::uint64_t>(got);
      count -= static_cast<std::size_t>(got);
    }
    return true;
  }

 private:
  int fd_;
  std::uint64_t size_ = 0;
};
}  // namespace

bool CodeSignatureNames(HeldFile* file, const std::wstring& publisher) {
  if (file == nullptr) return false;
  // The system's roots and those of the build settings.
  std::unique_ptr<X509_STORE, void (*)(X509_STORE*)> roots(X509_STORE_new(), X509_STORE_free);
  if (!roots || X509_STORE_set_default_paths(roots.get()) != 1) return false;
  const std::string extra = settings::kTrustedRoots;
  for (std::size_t start = 0; start < extra.size();) {
    const std::size_t end = std::min(extra.find(';', start), extra.size());
    const std::string pem = extra.substr(start, end - start);
    if (!pem.empty()) X509_STORE_load_file(roots.get(), pem.c_str());  // a missing file adds nothing
    start = end + 1;
  }
  return posix::AuthenticodeSignerIs(HeldImage(file->fd), posix::ToUtf8(publisher), roots.get());
}

}  // namespace os
