#include "updates/package_signature.h"

#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/files.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/md5.h>
#include <cryptopp/modes.h>
#include <cryptopp/secblock.h>
#include <cryptopp/simple.h>
#include <cryptopp/twofish.h>

#include <fstream>

#include "build_settings.h"
#include "os/os.h"
#include "util/text.h"

namespace {

// Hands the file source a large block to read into, so that the file is read and hashed
// in blocks of 1 MiB rather than in the hash's own 64-byte blocks; passes the bytes on
// unchanged.
class LargeBlocks : public CryptoPP::Bufferless<CryptoPP::Filter> {
 public:
  explicit LargeBlocks(CryptoPP::BufferedTransformation* attachment) : space_(1 << 20) { Detach(attachment); }
  CryptoPP::byte* CreatePutSpace(std::size_t& size) override {
    size = space_.size();
    return space_.begin();
  }
  std::size_t Put2(const CryptoPP::byte* data, std::size_t length, int messageEnd, bool blocking) override {
    return AttachedTransformation()->Put2(data, length, messageEnd, blocking);
  }

 private:
  CryptoPP::SecByteBlock space_;
};

}  // namespace

std::wstring PackageSignature(const std::wstring& packagePath) {
  return PackageSignature(packagePath, settings::kPackageSignatureKey, settings::kPackageSignatureIV);
}

std::wstring PackageSignature(const std::wstring& packagePath, const unsigned char* key, const unsigned char* iv) {
  using namespace CryptoPP;
  std::ifstream stream(os::FileSystemPath(os::NativePath(packagePath)), std::ios::binary);
  if (!stream) return std::wstring();

  CBC_Mode<Twofish>::Encryption cipher;
  cipher.SetKeyWithIV(key, 16, iv, cipher.IVSize());
  Weak1::MD5 md5;
  byte output[128] = {};
  try {
    // The chain owns its filters; only the digest reaches the cipher.
    FileSource source(stream, true,
                      new LargeBlocks(new HashFilter(md5,
                                     new StreamTransformationFilter(
                                         cipher, new HexEncoder(new ArraySink(output, sizeof output - 1), true, 0),
                                         StreamTransformationFilter::DEFAULT_PADDING),
                                     false, -1)));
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
