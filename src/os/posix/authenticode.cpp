#include "os/posix/authenticode.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdint>
#include <memory>

namespace os::posix {

namespace {

template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using Pkcs7 = std::unique_ptr<PKCS7, Deleter<PKCS7, PKCS7_free>>;
using Sig = std::unique_ptr<X509_SIG, Deleter<X509_SIG, X509_SIG_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using Md = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;
using StoreCtx = std::unique_ptr<X509_STORE_CTX, Deleter<X509_STORE_CTX, X509_STORE_CTX_free>>;

constexpr char kIndirectDataOid[] = "1.3.6.1.4.1.311.2.1.4";

std::uint32_t U16(const std::string& b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}
std::uint32_t U32(const std::string& b, std::size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

// Where the parts of the Authenticode hash lie in the image.
struct Layout {
  std::size_t checksum = 0, certificateEntry = 0, certificates = 0, certificatesSize = 0;
};

bool FindLayout(const std::string& image, Layout* layout) {
  if (image.size() < 64 || image[0] != 'M' || image[1] != 'Z') return false;
  const std::size_t pe = U32(image, 0x3C);
  if (pe > image.size() || image.size() - pe < 24 + 2 || image.compare(pe, 4, std::string("PE\0\0", 4)) != 0) {
    return false;
  }
  const std::size_t optional = pe + 24;
  const std::uint32_t magic = U16(image, optional);
  const std::size_t countAt = magic == 0x20B ? 108 : magic == 0x10B ? 92 : 0;
  if (countAt == 0 || image.size() - optional < countAt + 4 + 5 * 8) return false;
  if (U32(image, optional + countAt) < 5) return false;  // no certificate table entry
  layout->checksum = optional + 64;
  layout->certificateEntry = optional + countAt + 4 + 4 * 8;
  layout->certificates = U32(image, layout->certificateEntry);
  layout->certificatesSize = U32(image, layout->certificateEntry + 4);
  // The table must follow the headers and end the file.
  return layout->certificates >= layout->certificateEntry + 8 && layout->certificatesSize > 8 &&
         layout->certificates <= image.size() && image.size() - layout->certificates == layout->certificatesSize;
}

// The image hash: everything before the certificate table but the checksum and the
// certificate table entry.
bool ImageHash(const std::string& image, const Layout& layout, const EVP_MD* md, std::string* hash) {
  Md ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) return false;
  const auto part = [&](std::size_t from, std::size_t to) {
    return EVP_DigestUpdate(ctx.get(), image.data() + from, to - from) == 1;
  };
  if (!part(0, layout.checksum) || !part(layout.checksum + 4, layout.certificateEntry) ||
      !part(layout.certificateEntry + 8, layout.certificates)) {
    return false;
  }
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), out, &length) != 1) return false;
  hash->assign(reinterpret_cast<char*>(out), length);
  return true;
}

// The content octets of a DER element (its tag and length left out).
bool DerContent(const unsigned char* der, long size, const unsigned char** content, long* length) {
  const unsigned char* p = der;
  int tag = 0, cls = 0;
  if (ASN1_get_object(&p, length, &tag, &cls, size) & 0x80) return false;
  *content = p;
  return *length <= size - (p - der);
}

bool SignerChainsToARoot(PKCS7* p7, X509* signer, X509_STORE* roots) {
  StoreCtx ctx(X509_STORE_CTX_new());
  if (!ctx || X509_STORE_CTX_init(ctx.get(), roots, signer, p7->d.sign->cert) != 1) return false;
  X509_STORE_CTX_set_purpose(ctx.get(), X509_PURPOSE_ANY);
  if (X509_verify_cert(ctx.get()) != 1) return false;
  // The signer must be allowed to sign code when its usage is restricted at all.
  const std::uint32_t usage = X509_get_extended_key_usage(signer);
  return usage == UINT32_MAX || (usage & XKU_CODE_SIGN) != 0;
}

}  // namespace

bool AuthenticodeSignerIs(const std::string& image, const std::string& publisher, X509_STORE* roots) {
  Layout layout;
  if (!FindLayout(image, &layout)) return false;
  // WIN_CERTIFICATE: length, revision 2.0, type PKCS#7 SignedData.
  const std::size_t entry = layout.certificates;
  const std::uint32_t length = U32(image, entry);
  if (length <= 8 || length > layout.certificatesSize || U16(image, entry + 4) != 0x0200 || U16(image, entry + 6) != 2) {
    return false;
  }
  const auto* der = reinterpret_cast<const unsigned char*>(image.data() + entry + 8);
  Pkcs7 p7(d2i_PKCS7(nullptr, &der, static_cast<long>(length - 8)));
  if (!p7 || !PKCS7_type_is_signed(p7.get()) || p7->d.sign->contents == nullptr) return false;
  PKCS7* contents = p7->d.sign->contents;
  char oid[64] = "";
  OBJ_obj2txt(oid, sizeof oid, contents->type, 1);
  if (std::string(oid) != kIndirectDataOid || contents->d.other == nullptr ||
      contents->d.other->type != V_ASN1_SEQUENCE) {
    return false;
  }

  // SpcIndirectDataContent ::= SEQUENCE { data, messageDigest DigestInfo }. The signature
  // covers the content octets of the SEQUENCE, not its tag and length.
  const ASN1_STRING* sequence = contents->d.other->value.sequence;
  const unsigned char* inner = nullptr;
  long innerLength = 0;
  if (!DerContent(sequence->data, sequence->length, &inner, &innerLength)) return false;
  const unsigned char* p = inner;
  long skip = 0;
  int tag = 0, cls = 0;
  if (ASN1_get_object(&p, &skip, &tag, &cls, innerLength) & 0x80) return false;  // data
  if (skip > innerLength - (p - inner)) return false;
  p += skip;
  Sig digestInfo(d2i_X509_SIG(nullptr, &p, innerLength - (p - inner)));
  if (!digestInfo) return false;
  const X509_ALGOR* algorithm = nullptr;
  const ASN1_OCTET_STRING* digest = nullptr;
  X509_SIG_get0(digestInfo.get(), &algorithm, &digest);
  const EVP_MD* md = EVP_get_digestbyobj(algorithm->algorithm);
  std::string hash;
  if (md == nullptr || !ImageHash(image, layout, md, &hash)) return false;
  if (hash.size() != static_cast<std::size_t>(digest->length) ||
      hash.compare(0, hash.size(), reinterpret_cast<const char*>(digest->data), digest->length) != 0) {
    return false;
  }

  // The signature over the indirect data, by a signer whose certificate is in the message.
  Bio data(BIO_new_mem_buf(inner, static_cast<int>(innerLength)));
  if (!data || PKCS7_verify(p7.get(), nullptr, roots, data.get(), nullptr, PKCS7_BINARY | PKCS7_NOVERIFY) != 1) {
    return false;
  }
  STACK_OF(X509)* signers = PKCS7_get0_signers(p7.get(), nullptr, 0);
  if (signers == nullptr || sk_X509_num(signers) != 1) {
    sk_X509_free(signers);
    return false;
  }
  X509* signer = sk_X509_value(signers, 0);
  sk_X509_free(signers);
  if (!SignerChainsToARoot(p7.get(), signer, roots)) return false;

  char name[512] = "";
  const int nameLength = X509_NAME_get_text_by_NID(X509_get_subject_name(signer), NID_commonName, name, sizeof name);
  return nameLength > 0 && publisher == std::string(name, static_cast<std::size_t>(nameLength));
}

}  // namespace os::posix
