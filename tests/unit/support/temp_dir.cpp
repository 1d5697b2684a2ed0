/*
 * Creates a uniquely named folder for each test and removes it, with everything in it, on
 * destruction. It also provides the byte-level file, UTF-16 and pattern helpers that the tests
 * compare against.
 */
#include "unit/support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <iterator>

TempDir::TempDir() {
  // The atomic counter keeps names distinct even when two folders get the same clock count or are
  // made on different threads.
  static std::atomic<int> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  path_ = std::filesystem::temp_directory_path() /
          ("talvex-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Read-only files must become writable before they can go.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  // Truncates any existing file. Failures to open or write are not reported.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that is missing or cannot be opened reads as an empty string, which is what polling
// callers wait on.
std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the low byte and then the high byte of each character, and drops any bits above 16. L"A"
// gives 0x41 0x00.
std::string Utf16Le(const std::wstring& text, bool bom) {
  std::string out = bom ? std::string("\xFF\xFE", 2) : std::string();
  for (wchar_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>((c >> 8) & 0xFF));
  }
  return out;
}

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  // The pattern starts 3, 10, 17, and so on. Byte 36 is 255, and byte 37 wraps to 262 mod 256 = 6.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((7 * i + 3) % 256);
  return bytes;
}
