// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Full path of a file in the folder, as the program's wide text.
  std::wstring File(const std::wstring& name) const { return (path_ / name).wstring(); }

 private:
  std::filesystem::path path_;
};

// Writes bytes to a file (replacing it) and reads a whole file back.
void WriteBytes(const std::filesystem::path& file, const std::string& bytes);
std::string ReadBytes(const std::filesystem::path& file);

// The test pattern: byte i is (7 * i + 3) mod 256 (what the test server generates).
std::string Pattern(std::size_t size);

// UTF-16 LE bytes of an ASCII/Latin-1 text, with the byte-order mark when asked.
std::string Utf16Le(const std::wstring& text, bool bom);
