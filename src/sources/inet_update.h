// The update source on the update server, reached over HTTP.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "app/update.h"
#include "util/file_writer.h"

class INetUpdate final : public Update {
 public:
  // `server`: scheme and host of the update server; the build setting unless a test
  // names its own. Files are asked for under "/update/".
  explicit INetUpdate(std::wstring server = DefaultServer());
  ~INetUpdate();

  bool FetchFile(const std::wstring& name, const wchar_t* signature) override;
  bool Open() override;
  bool IsNetworkSource() override { return true; }
  // The run stops when the flag is raised or the user asked to stop (the console's Ctrl+C).
  bool IsCancelled() override;

  // One download attempt of `name` into the temporary folder.
  bool DownloadOnce(const std::wstring& name, const wchar_t* signature);
  // The address a name is asked for at; empty when the name has no narrow form.
  std::string DownloadAddress(const std::wstring& name) const;

  static std::wstring DefaultServer();

  bool CancelRequested = false;
  // True while the worker's transfer runs; the worker clears it (release) as its last
  // action and the waiting UI thread reads it (acquire).
  std::atomic<bool> TransferActive{false};
  // libcurl's result of the last transfer; 0 is success.
  std::int32_t TransferResult = 0;
  // libcurl easy handle, created by Open and reused for every download.
  void* CurlHandle = nullptr;
  // The file receiving the current download; exists during one attempt only.
  std::unique_ptr<FileWriter> OutputFile;

 private:
  static void TransferThread(void* self);
  static std::size_t WriteCallback(char* data, std::size_t size, std::size_t count, void* user);
  static int ProgressCallback(void* user, double, double, double, double);

  std::wstring server_;
};

// The part of a name after its last "/" (the whole name when there is none).
std::wstring LastNameComponent(const std::wstring& name);

// True when a last name component can name a file in the temporary folder: not empty,
// without a backslash or a colon, not ending in a dot or a space, and not a Windows
// device name (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, with any extension, any case).
bool IsPlainFileName(const std::wstring& component);
