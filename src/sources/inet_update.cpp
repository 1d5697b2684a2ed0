#include "sources/inet_update.h"

#include <curl/curl.h>

INetUpdate::~INetUpdate() {
  if (CurlHandle != nullptr) {
    curl_easy_cleanup(static_cast<CURL*>(CurlHandle));
    CurlHandle = nullptr;
  }
}

bool INetUpdate::Open() {
  CancelRequested = false;
  // curl_easy_init performs the library's global initialisation on first use.
  CurlHandle = curl_easy_init();
  return CurlHandle != nullptr;
}

// Downloads are not available in this build: every fetch fails, so the run ends
// with the connection message.
bool INetUpdate::FetchFile(const std::wstring&, const wchar_t*) { return false; }
