// Creates a file and writes byte blocks to it: the file is created, or an existing one
// truncated, and shared with nobody while it is open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "os/os.h"

class FileWriter {
 public:
  // `path` may be null: Create then fails.
  explicit FileWriter(const wchar_t* path);
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // True when the file could NOT be opened (the result tells failure).
  bool Create();
  // Bytes actually written; 0 when no file is open.
  std::uint32_t Write(const void* data, std::uint32_t count);
  void Close();

 private:
  os::FileForWriting* handle_ = nullptr;
  std::unique_ptr<std::wstring> path_;
};
