// Test helper: makes a DER certificate a trusted root of the machine (Wine's or a test
// machine's "ROOT" store), replacing earlier test roots of the same subject.
//   trust_root CERT.der
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: trust_root CERT.der\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  PCCERT_CONTEXT cert = CertCreateCertificateContext(
      X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()), static_cast<DWORD>(der.size()));
  if (cert == nullptr) return 1;
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"ROOT");
  if (store == nullptr) return 1;
  // Earlier roots of the same subject go first.
  for (PCCERT_CONTEXT old = nullptr;
       (old = CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_SUBJECT_NAME,
                                         &cert->pCertInfo->Subject, nullptr)) != nullptr;) {
    CertDeleteCertificateFromStore(old);
  }
  BOOL added = CertAddCertificateContextToStore(store, cert, CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  CertCloseStore(store, 0);
  // Under Wine a store written by two processes at nearly the same time can lose one of
  // the writes: the root is looked up again in a freshly opened store, and added again
  // until it is there.
  for (int attempt = 0; added && attempt < 10; ++attempt) {
    HCERTSTORE check = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"ROOT");
    if (check == nullptr) return 1;
    PCCERT_CONTEXT found = CertFindCertificateInStore(check, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, cert, nullptr);
    if (found != nullptr) {
      CertFreeCertificateContext(found);
      CertCloseStore(check, 0);
      CertFreeCertificateContext(cert);
      return 0;
    }
    Sleep(500);
    added = CertAddCertificateContextToStore(check, cert, CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    CertCloseStore(check, 0);
  }
  CertFreeCertificateContext(cert);
  return 1;
}
