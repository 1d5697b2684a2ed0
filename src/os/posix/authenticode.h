// Authenticode on the Linux host: the PKCS#7 signature in a PE image's certificate table,
// checked with OpenSSL the way Windows checks it.
#pragma once

#include <string>

#include <openssl/x509_vfy.h>

namespace os::posix {

// True when `image` (a whole PE file) carries a PKCS#7 SignedData whose indirect data
// digest equals the image's Authenticode hash, whose signature verifies, whose signer
// chains to a root of `roots` with the code-signing usage, and whose signer's common
// name is `publisher` (UTF-8).
bool AuthenticodeSignerIs(const std::string& image, const std::string& publisher, X509_STORE* roots);

}  // namespace os::posix
