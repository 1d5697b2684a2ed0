// Authenticode on the Linux host: the PKCS#7 signature in a PE image's certificate table,
// checked with OpenSSL the way Windows checks it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <openssl/x509_vfy.h>

namespace os::posix {

// Where the image's bytes come from: the check reads what it needs, in blocks, so that
// its memory does not depend on the size of the file.
class ImageSource {
 public:
  virtual ~ImageSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads exactly `count` bytes at `offset`; false when they cannot all be read.
  virtual bool Read(std::uint64_t offset, void* into, std::size_t count) const = 0;
};

// True when the image (a whole PE file) carries a PKCS#7 SignedData whose indirect data
// digest equals the image's Authenticode hash, whose signature verifies, whose signer
// chains to a root of `roots` and may sign code, and whose signer's subject has exactly
// one common name, equal to `publisher` (UTF-8) in full.
bool AuthenticodeSignerIs(const ImageSource& image, const std::string& publisher, X509_STORE* roots);
// The same for an image held in memory.
bool AuthenticodeSignerIs(const std::string& image, const std::string& publisher, X509_STORE* roots);

// The signer's name as the check compares it: the subject's only common name, as UTF-8;
// false when the subject has no common name or more than one.
bool SubjectCommonName(X509* certificate, std::string* name);

}  // namespace os::posix
