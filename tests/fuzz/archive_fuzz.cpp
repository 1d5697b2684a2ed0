// Fuzz target: arbitrary bytes as the USB update archive. Looks up two entry names and
// extracts whatever matches, under AddressSanitizer and UBSan.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "os/os.h"
#include "updates/archive_extraction.h"

namespace {

std::string Folder() {
  static const std::string folder = [] {
    const std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    const std::string path = base + "/talvex-fuzz-archive-" + std::to_string(getpid());
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string archive = Folder() + "/Talvex.update";
  if (FILE* f = std::fopen(archive.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  const std::wstring out = Wide(Folder() + "/out.upd");
  for (const wchar_t* name : {L"a.upd", L"PKG/B.UPD"}) {
    ExtractArchiveEntry(Wide(archive), name, out);
    os::SetAttributes(out, os::kAttributeNormal);  // a read-only entry must not block the next
    os::RemoveFile(out);
  }
  return 0;
}
