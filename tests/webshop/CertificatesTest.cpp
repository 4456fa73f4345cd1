#include <Certificates.h>
#include <gtest/gtest.h>
#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

struct X509Free {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
using Certificate = std::unique_ptr<X509, X509Free>;

Certificate ReadCertificate(const fs::path& path) {
  FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) {
    return nullptr;
  }
  Certificate certificate(PEM_read_X509(file, nullptr, nullptr, nullptr));
  std::fclose(file);
  return certificate;
}

// The byte counts of the two numbers of the certificate's ECDSA signature.
std::pair<int, int> SignatureNumberBytes(const X509* certificate) {
  const ASN1_BIT_STRING* bits = nullptr;
  X509_get0_signature(&bits, nullptr, certificate);
  const unsigned char* der = bits->data;
  ECDSA_SIG* signature = d2i_ECDSA_SIG(nullptr, &der, bits->length);
  if (signature == nullptr) {
    return {0, 0};
  }
  const BIGNUM* r = nullptr;
  const BIGNUM* s = nullptr;
  ECDSA_SIG_get0(signature, &r, &s);
  const std::pair<int, int> bytes{BN_num_bytes(r), BN_num_bytes(s)};
  ECDSA_SIG_free(signature);
  return bytes;
}

class CertificatesTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("kvr-certificates-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
};

// Wine's certificate checks reject an ECDSA signature whose r or s is shorter
// than 32 bytes, one signature in about 128. Enough certificates that a maker
// that let such a signature through fails here almost surely.
TEST_F(CertificatesTest, EverySignatureFillsItsNumbersAndVerifies) {
  constexpr int kRounds = 150;
  for (int round = 0; round < kRounds; ++round) {
    const CertificateFiles files = MakeCertificates(folder_);
    const Certificate authority = ReadCertificate(files.authority);
    const Certificate server = ReadCertificate(files.certificate);
    ASSERT_TRUE(authority && server);
    ASSERT_EQ(SignatureNumberBytes(authority.get()), std::make_pair(32, 32)) << "authority, round " << round;
    ASSERT_EQ(SignatureNumberBytes(server.get()), std::make_pair(32, 32)) << "server, round " << round;
    EVP_PKEY* authorityKey = X509_get0_pubkey(authority.get());
    ASSERT_EQ(X509_verify(server.get(), authorityKey), 1);
    ASSERT_EQ(X509_verify(authority.get(), authorityKey), 1);
  }
}

}  // namespace
