#include "os/posix/authenticode.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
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

// The largest certificate table read: real signatures take a few kilobytes; a larger
// table is refused rather than read into memory.
constexpr std::uint64_t kMaxCertificateTable = 4u << 20;
// The image is hashed in blocks of this size.
constexpr std::size_t kHashBlock = 1u << 20;

std::uint32_t U16(const unsigned char* b) { return b[0] | b[1] << 8; }
std::uint32_t U32(const unsigned char* b) { return U16(b) | U16(b + 2) << 16; }

// Where the parts of the Authenticode hash lie in the image.
struct Layout {
  std::uint64_t checksum = 0, certificateEntry = 0, certificates = 0, certificatesSize = 0;
};

bool FindLayout(const ImageSource& image, Layout* layout) {
  const std::uint64_t size = image.Size();
  unsigned char dos[64];
  if (size < sizeof dos || !image.Read(0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') return false;
  const std::uint64_t pe = U32(dos + 0x3C);
  // Signature, file header, and the optional header up to the end of the fifth data
  // directory entry (the certificate table) of the larger (64-bit) layout.
  unsigned char headers[24 + 108 + 4 + 5 * 8];
  const std::uint64_t available = pe < size ? size - pe : 0;
  if (available < 24 + 2) return false;
  const std::size_t got = static_cast<std::size_t>(std::min<std::uint64_t>(available, sizeof headers));
  if (!image.Read(pe, headers, got) || std::memcmp(headers, "PE\0\0", 4) != 0) return false;
  const std::uint32_t magic = U16(headers + 24);
  const std::size_t countAt = magic == 0x20B ? 108 : magic == 0x10B ? 92 : 0;
  if (countAt == 0 || got < 24 + countAt + 4 + 5 * 8) return false;
  if (U32(headers + 24 + countAt) < 5) return false;  // no certificate table entry
  const std::uint64_t optional = pe + 24;
  layout->checksum = optional + 64;
  layout->certificateEntry = optional + countAt + 4 + 4 * 8;
  layout->certificates = U32(headers + 24 + countAt + 4 + 4 * 8);
  layout->certificatesSize = U32(headers + 24 + countAt + 4 + 4 * 8 + 4);
  // The table must follow the headers and end the file.
  return layout->certificates >= layout->certificateEntry + 8 && layout->certificatesSize > 8 &&
         layout->certificates <= size && size - layout->certificates == layout->certificatesSize;
}

// The image hash: everything before the certificate table but the checksum and the
// certificate table entry, read block by block.
bool ImageHash(const ImageSource& image, const Layout& layout, const EVP_MD* md, std::string* hash) {
  Md ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) return false;
  const auto blockSize = static_cast<std::size_t>(std::min<std::uint64_t>(kHashBlock, layout.certificates));
  const std::unique_ptr<char[]> block(new char[blockSize]);  // filled by each read, never zeroed
  const auto part = [&](std::uint64_t from, std::uint64_t to) {
    while (from < to) {
      const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(to - from, blockSize));
      if (!image.Read(from, block.get(), count) || EVP_DigestUpdate(ctx.get(), block.get(), count) != 1) return false;
      from += count;
    }
    return true;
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

class MemoryImage : public ImageSource {
 public:
  explicit MemoryImage(const std::string& bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  bool Read(std::uint64_t offset, void* into, std::size_t count) const override {
    if (offset > bytes_.size() || bytes_.size() - offset < count) return false;
    std::memcpy(into, bytes_.data() + offset, count);
    return true;
  }

 private:
  const std::string& bytes_;
};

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
  // Every certificate of the chain whose usage is restricted at all must allow signing
  // code, as Windows requires of the chain it builds.
  STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(ctx.get());
  for (int i = 0; chain != nullptr && i < sk_X509_num(chain); ++i) {
    const std::uint32_t usage = X509_get_extended_key_usage(sk_X509_value(chain, i));
    if (usage != UINT32_MAX && (usage & XKU_CODE_SIGN) == 0) return false;
  }
  return chain != nullptr;
}

}  // namespace

bool SubjectCommonName(X509* certificate, std::string* name) {
  const X509_NAME* subject = X509_get_subject_name(certificate);
  const int first = subject == nullptr ? -1 : X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
  if (first < 0 || X509_NAME_get_index_by_NID(subject, NID_commonName, first) >= 0) return false;
  unsigned char* utf8 = nullptr;
  const int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, first)));
  if (length < 0) return false;
  name->assign(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(length));
  OPENSSL_free(utf8);
  // A name with a zero character in it reads differently to different readers.
  return name->find('\0') == std::string::npos;
}

bool AuthenticodeSignerIs(const std::string& image, const std::string& publisher, X509_STORE* roots) {
  return AuthenticodeSignerIs(MemoryImage(image), publisher, roots);
}

bool AuthenticodeSignerIs(const ImageSource& image, const std::string& publisher, X509_STORE* roots) {
  Layout layout;
  if (!FindLayout(image, &layout) || layout.certificatesSize > kMaxCertificateTable) return false;
  std::string table(static_cast<std::size_t>(layout.certificatesSize), '\0');
  if (!image.Read(layout.certificates, &table[0], table.size())) return false;
  const auto* entry = reinterpret_cast<const unsigned char*>(table.data());
  // WIN_CERTIFICATE: length, revision 2.0, type PKCS#7 SignedData.
  const std::uint32_t length = U32(entry);
  if (length <= 8 || length > table.size() || U16(entry + 4) != 0x0200 || U16(entry + 6) != 2) {
    return false;
  }
  const unsigned char* der = entry + 8;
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

  // The whole common name, exactly: no prefix, no extension, no other attribute.
  std::string name;
  return SubjectCommonName(signer, &name) && !name.empty() && name == publisher;
}

}  // namespace os::posix
