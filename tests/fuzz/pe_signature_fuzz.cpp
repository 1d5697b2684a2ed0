// Fuzz target: arbitrary bytes as an executable whose version resource and Authenticode
// signature are read, under AddressSanitizer and UBSan.
#include <openssl/x509_vfy.h>

#include <cstdint>
#include <string>

#include "os/posix/authenticode.h"
#include "util/pe_version.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static X509_STORE* roots = X509_STORE_new();
  const std::string image(reinterpret_cast<const char*>(data), size);
  std::wstring value;
  PeVersionString(image, L"FileDescription", &value);
  os::posix::AuthenticodeSignerIs(image, "Talvex Development Publisher", roots);
  return 0;
}
