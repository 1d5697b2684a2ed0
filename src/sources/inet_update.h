// The update source on the update server, reached over HTTP.
#pragma once

#include <cstdint>
#include <string>

#include "app/update.h"

class INetUpdate final : public Update {
 public:
  INetUpdate() = default;
  ~INetUpdate();

  bool FetchFile(const std::wstring& name, const wchar_t* signature) override;
  bool Open() override;
  bool IsNetworkSource() override { return true; }
  bool IsCancelled() override { return CancelRequested; }

  bool CancelRequested = false;
  // libcurl easy handle, created by Open and reused for every download.
  void* CurlHandle = nullptr;
};
