#include "updates/package_signature.h"

#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/files.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/md5.h>
#include <cryptopp/modes.h>
#include <cryptopp/twofish.h>

#include <filesystem>
#include <fstream>

#include "build_settings.h"
#include "os/os.h"
#include "util/text.h"

std::wstring PackageSignature(const std::wstring& packagePath) {
  using namespace CryptoPP;
  std::ifstream stream(std::filesystem::path(os::NativePath(packagePath)), std::ios::binary);
  if (!stream) return std::wstring();

  CBC_Mode<Twofish>::Encryption cipher;
  cipher.SetKeyWithIV(settings::kPackageSignatureKey, 16, settings::kPackageSignatureIV,
                      cipher.IVSize());
  Weak1::MD5 md5;
  byte output[128] = {};
  try {
    // The chain owns its filters; only the digest reaches the cipher.
    FileSource source(stream, true,
                      new HashFilter(md5,
                                     new StreamTransformationFilter(
                                         cipher, new HexEncoder(new ArraySink(output, sizeof output - 1), true, 0),
                                         StreamTransformationFilter::DEFAULT_PADDING),
                                     false, -1));
  } catch (const Exception&) {
    return std::wstring();  // the file could not be read to its end
  }
  if (stream.bad()) return std::wstring();
  return ToWide(reinterpret_cast<const char*>(output));
}

bool VerifyPackage(const std::wstring& packagePath, const std::wstring& signature) {
  const std::wstring computed = PackageSignature(packagePath);
  return !computed.empty() && computed == signature;
}
