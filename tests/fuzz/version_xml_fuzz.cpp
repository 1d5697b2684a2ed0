// Fuzz target: arbitrary bytes as a component's Version.xml. Loads the record, reads its
// texts, and writes a loaded record back out, under AddressSanitizer and UBSan.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/version_info.h"

namespace {

std::wstring ScratchFile(const char* name) {
  // One folder per process, in /dev/shm when it is writable and otherwise in /tmp, so parallel
  // fuzzing processes never share files.
  static const std::string folder = [] {
    const char* shm = "/dev/shm";
    std::string base = access(shm, W_OK) == 0 ? shm : "/tmp";
    return base + "/talvex-fuzz-" + std::to_string(getpid());
  }();
  // Held in a static, so the folder is made only on the first input.
  static const bool made = std::filesystem::create_directories(folder);
  (void)made;
  std::wstring path;
  // Each byte is widened through unsigned char, so a byte above 0x7F becomes the same code point
  // instead of a sign-extended value, and narrowing the path back recovers the same bytes.
  for (char c : folder + "/" + name) path.push_back(static_cast<unsigned char>(c));
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::wstring input = ScratchFile("Version.xml");
  std::string narrow(input.begin(), input.end());
  if (FILE* f = std::fopen(narrow.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  CVersionInfo record(input, L"fuzz");
  if (record.Load()) {
    wchar_t text[261];
    record.GetName(text, 261);
    record.GetVersionString(text, 261);
    // A null buffer of size zero tests the case where there is no room for the label.
    if (record.Version) record.Version->GetPreRelease(nullptr, 0);
    // The copy is saved under another name and read back, so the writer's output goes through the
    // loader again.
    CVersionInfo copy(record);
    copy.FilePath = ScratchFile("Saved.xml");
    copy.Save();
    CVersionInfo again(copy.FilePath);
    again.Load();
  }
  return 0;
}
