/*
 * Holds a copied path and an open handle; Create may be called again, closing any open file first,
 * and the destructor closes whatever is still open.
 */
#include "util/file_writer.h"

FileWriter::FileWriter(const wchar_t* path) {
  if (path != nullptr) path_ = std::make_unique<std::wstring>(path);
}

FileWriter::~FileWriter() { Close(); }

bool FileWriter::Create() {
  if (path_ != nullptr) {
    Close();
    handle_ = os::CreateForWriting(*path_);
  }
  return handle_ == nullptr;
}

std::uint32_t FileWriter::Write(const void* data, std::uint32_t count) {
  return os::Write(handle_, data, count);
}

void FileWriter::Close() {
  if (handle_ != nullptr) {
    os::Close(handle_);
    handle_ = nullptr;
  }
}
