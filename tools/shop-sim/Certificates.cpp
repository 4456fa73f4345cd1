/*
 * Builds a small certificate chain with OpenSSL and writes it as PEM files. MakeCertificates
 * creates a self-signed authority, then a server certificate signed with the authority's key.
 * Names, public key and extensions must be in place before Sign, because the signature covers
 * them. Each failing step throws through Check, and the smart pointers release what was made so
 * far. The authority's private key is not written out, so it is gone once the function returns.
 */
#include "Certificates.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

namespace {

// Makes a deleter type out of an OpenSSL free function, so that the pointers below need no stored
// function pointer.
template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T* object) const {
    Free(object);
  }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;
using Number = std::unique_ptr<BIGNUM, Deleter<BN_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO_free_all>>;
using Signature = std::unique_ptr<ECDSA_SIG, Deleter<ECDSA_SIG_free>>;

// Ten years of 365 days, or 315,360,000 seconds, which still fits a 32-bit long.
constexpr long kValidSeconds = 10L * 365 * 24 * 60 * 60;
// The bytes of each of the two numbers of a P-256 signature.
constexpr int kSignatureNumberBytes = 32;

void Check(bool ok, const char* step) {
  if (!ok) {
    std::string message = std::string("certificate: ") + step;
    // Takes the oldest queued OpenSSL error as the reason. A step that failed outside OpenSSL,
    // such as open, may leave the queue empty, and then the step name stands alone.
    if (const unsigned long code = ERR_get_error(); code != 0) {
      message += ": ";
      message += ERR_reason_error_string(code) != nullptr ? ERR_reason_error_string(code) : "unknown";
    }
    // Emptied so that leftovers do not turn up as the reason for a later failure.
    ERR_clear_error();
    throw std::runtime_error(message);
  }
}

Key NewKey() {
  Key key(EVP_EC_gen("P-256"));
  Check(key != nullptr, "key generation");
  return key;
}

void AddExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // Values such as "hash" and "keyid:always" are worked out from these two certificates, so the
  // public key, and for the latter the issuer's key identifier, must already be set.
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  Extension extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str()));
  Check(extension != nullptr, "extension");
  // X509_add_ext stores a copy, so the local extension is still freed here; -1 appends it at the
  // end.
  Check(X509_add_ext(certificate, extension.get(), -1) == 1, "adding an extension");
}

// Fills in what both certificates share. The caller still has to set the issuer, add the
// extensions and sign.
Certificate NewCertificate(EVP_PKEY* key, const char* commonName) {
  Certificate certificate(X509_new());
  Check(certificate != nullptr, "new certificate");
  // The field counts from 0, so 2 means version 3, the one that allows extensions.
  Check(X509_set_version(certificate.get(), 2) == 1, "version");
  Number serial(BN_new());
  // Both certificates carry the same issuer name, so their serials have to differ; 63 random bits
  // make a clash very unlikely.
  Check(serial != nullptr && BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1, "serial");
  Check(BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate.get())) != nullptr, "serial");
  // An hour of slack for a clock that is slightly off.
  Check(X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600) != nullptr, "validity");
  Check(X509_gmtime_adj(X509_getm_notAfter(certificate.get()), kValidSeconds) != nullptr, "validity");
  X509_NAME* subject = X509_get_subject_name(certificate.get());
  Check(X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0) == 1,
        "subject");
  Check(X509_set_pubkey(certificate.get(), key) == 1, "public key");
  return certificate;
}

std::string SubjectAltNames(const std::vector<std::string>& names) {
  std::string value;
  for (const std::string& name : names) {
    unsigned char address[16];
    const bool ip =
        inet_pton(AF_INET, name.c_str(), address) == 1 || inet_pton(AF_INET6, name.c_str(), address) == 1;
    value += value.empty() ? "" : ",";
    value += (ip ? "IP:" : "DNS:") + name;
  }
  return value;
}

void WriteCertificate(const std::filesystem::path& path, X509* certificate) {
  Bio file(BIO_new_file(path.c_str(), "w"));
  Check(file != nullptr && PEM_write_bio_X509(file.get(), certificate) == 1, "writing a certificate");
}

void WritePrivateKey(const std::filesystem::path& path, EVP_PKEY* key) {
  // Opened by hand because BIO_new_file cannot set a mode. With 0600 from the start, a new key
  // file is at no moment readable by others.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  Check(fd >= 0, "creating the key file");
  Bio file(BIO_new_fd(fd, BIO_CLOSE));
  if (file == nullptr) {
    // BIO_CLOSE leaves closing to the BIO; if there is none, the descriptor must be closed here
    // before Check throws.
    close(fd);
  }
  Check(file != nullptr &&
            PEM_write_bio_PrivateKey(file.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
        "writing the key");
}

// Whether both numbers of the certificate's ECDSA signature fill their 32
// bytes. Wine's certificate checks (8.0) reject a signature with a shorter
// one, about one signature in 128; Windows takes it. A chain with such a
// signature made a run of the program under Wine fail now and then.
bool HasFullLengthSignature(const X509* certificate) {
  const ASN1_BIT_STRING* bits = nullptr;
  X509_get0_signature(&bits, nullptr, certificate);
  // d2i_ECDSA_SIG moves the pointer it is given, so it gets a copy and the certificate's own stays
  // put.
  const unsigned char* der = bits->data;
  const Signature signature(d2i_ECDSA_SIG(nullptr, &der, bits->length));
  if (signature == nullptr) {
    return false;
  }
  const BIGNUM* r = nullptr;
  const BIGNUM* s = nullptr;
  ECDSA_SIG_get0(signature.get(), &r, &s);
  // BN_num_bytes ignores leading zero bytes, so a number whose top byte is 0 counts 31 or fewer.
  return BN_num_bytes(r) == kSignatureNumberBytes && BN_num_bytes(s) == kSignatureNumberBytes;
}

// ECDSA signs with a fresh random number each time, so signing again gives
// other numbers.
void Sign(X509* certificate, EVP_PKEY* key, const char* step) {
  do {
    Check(X509_sign(certificate, key, EVP_sha256()) > 0, step);
  } while (!HasFullLengthSignature(certificate));
}

}  // namespace

CertificateFiles MakeCertificates(const std::filesystem::path& folder,
                                  const std::vector<std::string>& names) {
  // The first name becomes the common name below, so an empty list must stop here.
  Check(!names.empty(), "no server name");
  const Key authorityKey = NewKey();
  const Certificate authority = NewCertificate(authorityKey.get(), "KVR local shop authority");
  // Issuer and subject are the same, which marks the authority as self-signed.
  Check(X509_set_issuer_name(authority.get(), X509_get_subject_name(authority.get())) == 1, "issuer");
  AddExtension(authority.get(), authority.get(), NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(authority.get(), authority.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  // Needed before the server certificate is built, whose authority key identifier is taken from
  // this one.
  AddExtension(authority.get(), authority.get(), NID_subject_key_identifier, "hash");
  Sign(authority.get(), authorityKey.get(), "signing the authority");

  const Key serverKey = NewKey();
  const Certificate server = NewCertificate(serverKey.get(), names.front().c_str());
  // Clients find the signer by this name, so it must match the authority's subject exactly.
  Check(X509_set_issuer_name(server.get(), X509_get_subject_name(authority.get())) == 1, "issuer");
  AddExtension(server.get(), authority.get(), NID_basic_constraints, "critical,CA:FALSE");
  AddExtension(server.get(), authority.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
  AddExtension(server.get(), authority.get(), NID_ext_key_usage, "serverAuth");
  AddExtension(server.get(), authority.get(), NID_subject_key_identifier, "hash");
  AddExtension(server.get(), authority.get(), NID_authority_key_identifier, "keyid:always");
  // Modern clients check the host against this list and not the common name, so every name goes
  // in, the first one too.
  AddExtension(server.get(), authority.get(), NID_subject_alt_name, SubjectAltNames(names));
  Sign(server.get(), authorityKey.get(), "signing the server certificate");

  CertificateFiles files{folder / "ca.pem", folder / "server.pem", folder / "server.key"};
  WriteCertificate(files.authority, authority.get());
  WriteCertificate(files.certificate, server.get());
  WritePrivateKey(files.privateKey, serverKey.get());
  return files;
}
