// Puts a certificate authority into the machine's Root store of a Wine
// prefix, as an administrator trusts a root on Windows, so that the program
// trusts a shop it vouches for with CA_BUNDLE empty. An authority with the
// same name that an earlier run put there is taken out first.
//
//   kvr-wine-root-ca.exe CA_PEM_FILE
// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<BYTE> DerOfPem(const std::string& pem) {
  DWORD size = 0;
  if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                            &size, nullptr, nullptr)) {
    return {};
  }
  std::vector<BYTE> der(size);
  if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                            der.data(), &size, nullptr, nullptr)) {
    return {};
  }
  der.resize(size);
  return der;
}

void RemoveSameSubject(HCERTSTORE store, PCCERT_CONTEXT authority) {
  PCCERT_CONTEXT found = nullptr;
  while ((found = CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_SUBJECT_NAME,
                                             &authority->pCertInfo->Subject, nullptr)) != nullptr) {
    CertDeleteCertificateFromStore(found);
  }
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  if (argc != 2) {
    std::fputs("usage: kvr-wine-root-ca.exe CA_PEM_FILE\n", stderr);
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::string pem{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const std::vector<BYTE> der = DerOfPem(pem);
  PCCERT_CONTEXT authority = der.empty() ? nullptr
                                         : CertCreateCertificateContext(X509_ASN_ENCODING, der.data(),
                                                                        static_cast<DWORD>(der.size()));
  HCERTSTORE root = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  bool added = false;
  if (authority != nullptr && root != nullptr) {
    RemoveSameSubject(root, authority);
    added = CertAddCertificateContextToStore(root, authority, CERT_STORE_ADD_NEW, nullptr) != 0;
  }
  if (authority != nullptr) CertFreeCertificateContext(authority);
  if (root != nullptr) CertCloseStore(root, 0);
  if (!added) {
    std::fprintf(stderr, "kvr-wine-root-ca: the authority was not added (%lu)\n", GetLastError());
  }
  return added ? 0 : 1;
}
