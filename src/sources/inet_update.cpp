#include "sources/inet_update.h"

#define CURL_DISABLE_DEPRECATION
#include <curl/curl.h>

#include "build_settings.h"
#include "os/os.h"
#include "os/ui.h"
#include "system/qualified_path.h"
#include "updates/package_signature.h"
#include "util/text.h"

namespace {

constexpr int kAttempts = 3;
constexpr unsigned kWaitMs = 10;
constexpr int kWaitsPerDot = 100;  // a dot once the counter has passed this: every 102 waits
// libcurl receives into a buffer of this size (its default is 16 KiB): a large package then
// arrives in a twentieth of the receive calls, for one allocation per transfer. Chosen by
// measurement with bench/fetch.py; larger buffers gained no more and cost memory.
constexpr long kReceiveBufferBytes = 512L * 1024;

CURL* Curl(void* handle) { return static_cast<CURL*>(handle); }

}  // namespace

std::wstring LastNameComponent(const std::wstring& name) {
  const std::size_t slash = name.rfind(L'/');
  return slash == std::wstring::npos ? name : name.substr(slash + 1);
}

namespace {

// A name that Windows opens as a device rather than a file, whatever its extension:
// CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, in any case.
bool IsDeviceName(const std::wstring& component) {
  std::wstring stem = component.substr(0, component.find(L'.'));
  // Windows ignores spaces at the end of the stem ("NUL .upd" is NUL) and also takes the
  // superscript digits 1-3 as port numbers.
  while (!stem.empty() && stem.back() == L' ') stem.pop_back();
  for (wchar_t& c : stem) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  if (stem == L"CON" || stem == L"PRN" || stem == L"AUX" || stem == L"NUL") return true;
  if (stem.size() != 4 || (stem.compare(0, 3, L"COM") != 0 && stem.compare(0, 3, L"LPT") != 0)) return false;
  const wchar_t digit = stem[3];
  return (digit >= L'1' && digit <= L'9') || digit == L'\u00b9' || digit == L'\u00b2' || digit == L'\u00b3';
}

}  // namespace

bool IsPlainFileName(const std::wstring& component) {
  // Windows drops a trailing dot or space from a name ("BXUpdateTool.exe." opens
  // BXUpdateTool.exe), so such a name could land on another file.
  return !component.empty() && component != L"." && component != L".." &&
         component.find_first_of(L"\\:") == std::wstring::npos && component.back() != L'.' &&
         component.back() != L' ' && !IsDeviceName(component);
}

std::wstring INetUpdate::DefaultServer() { return settings::kUpdateServer; }

INetUpdate::INetUpdate(std::wstring server) : server_(std::move(server)) {}

INetUpdate::~INetUpdate() {
  if (CurlHandle != nullptr) {
    curl_easy_cleanup(Curl(CurlHandle));
    CurlHandle = nullptr;
  }
}

bool INetUpdate::Open() {
  CancelRequested = false;
  // curl_easy_init performs the library's global initialisation on first use.
  CurlHandle = curl_easy_init();
  return CurlHandle != nullptr;
}

bool INetUpdate::IsCancelled() { return CancelRequested || os::CancelRequestedByUser(); }

bool INetUpdate::FetchFile(const std::wstring& name, const wchar_t* signature) {
  if (IsCancelled()) return false;
  if (!IsPlainFileName(LastNameComponent(name))) return false;
  // A name without a narrow form could never reach its file: nothing is requested.
  if (DownloadAddress(name).empty()) return false;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const bool ok = DownloadOnce(name, signature);
    if (IsCancelled()) return false;
    if (ok) return true;
  }
  return false;
}

std::string INetUpdate::DownloadAddress(const std::wstring& name) const {
  const std::string narrow = ToNarrow(name);
  if (narrow.empty() != name.empty()) return std::string();
  std::string address = ToNarrow(server_) + "/update/";
  // Each "/"-separated segment is percent-encoded on its own: plain names go out as they
  // are, and a space, "?" or "#" reaches the file instead of changing the request.
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = narrow.find('/', start);
    const std::string segment = narrow.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!segment.empty()) {
      char* escaped = curl_easy_escape(nullptr, segment.data(), static_cast<int>(segment.size()));
      if (escaped == nullptr) return std::string();
      address += escaped;
      curl_free(escaped);
    }
    if (slash == std::string::npos) break;
    address += '/';
    start = slash + 1;
  }
  return address;
}

bool INetUpdate::DownloadOnce(const std::wstring& name, const wchar_t* signature) {
  const std::wstring component = LastNameComponent(name);
  const bool shown = component.find(L".upd") != std::wstring::npos;
  if (shown) os::AppendLog(L"\r\nDownloading " + component + L"...");
  const std::wstring path = CUpdatePath(component).FullPathW;

  bool result = false;
  OutputFile = std::make_unique<FileWriter>(path.c_str());
  if (OutputFile->Create()) {
    OutputFile.reset();
  } else {
    const std::string address = DownloadAddress(name);
    CURL* curl = Curl(CurlHandle);
    curl_easy_setopt(curl, CURLOPT_PROGRESSDATA, this);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_PROGRESSFUNCTION, &INetUpdate::ProgressCallback);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 36000L);
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &INetUpdate::WriteCallback);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    // An https server's certificate is always verified (peer and host name: libcurl's
    // defaults, never turned off). The build's CA file adds to the system's roots: it
    // replaces only the CA bundle, and the system's CA folder stays the CA path.
    if (settings::kTlsCaFile[0] != '\0') curl_easy_setopt(curl, CURLOPT_CAINFO, settings::kTlsCaFile);

    TransferActive.store(true, std::memory_order_relaxed);
    if (!os::StartThread(&INetUpdate::TransferThread, this)) {
      // No worker: nothing would ever end the wait, so the attempt fails at once.
      TransferResult = CURLE_FAILED_INIT;
      TransferActive.store(false, std::memory_order_relaxed);
    }
    int counter = 0;
    while (TransferActive.load(std::memory_order_acquire)) {
      os::PumpMessages();
      os::TimedWait(kWaitMs);
      if (counter > kWaitsPerDot) {
        os::AppendLog(L".");
        counter = 0;
      } else {
        ++counter;
      }
    }
    OutputFile.reset();  // closes the file
    result = TransferResult == CURLE_OK && (signature == nullptr || VerifyPackage(path, signature));
  }
  if (shown) os::AppendLog(result ? L" Ok" : L" Failed");
  if (!result) os::RemoveFile(path);
  return result;
}

void INetUpdate::TransferThread(void* self) {
  auto* update = static_cast<INetUpdate*>(self);
  update->TransferResult = curl_easy_perform(Curl(update->CurlHandle));
  update->TransferActive.store(false, std::memory_order_release);
}

std::size_t INetUpdate::WriteCallback(char* data, std::size_t size, std::size_t count, void* user) {
  auto* update = static_cast<INetUpdate*>(user);
  os::KeepAwake();
  if (update->IsCancelled()) return static_cast<std::size_t>(-1);
  return update->OutputFile->Write(data, static_cast<std::uint32_t>(size * count));
}

int INetUpdate::ProgressCallback(void* user, double, double, double, double) {
  return static_cast<INetUpdate*>(user)->IsCancelled() ? 1 : 0;
}
