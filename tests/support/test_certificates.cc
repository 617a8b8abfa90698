/*
 * Builds an in-memory test PKI with OpenSSL: a self-signed authority with an EC P-256 key, the
 * server or client certificates it issues (each with a fresh key), and PKCS#12 bundles of them.
 * OpenSSL objects are held in unique_ptr types whose deleters call the matching free function.
 * Every failing call goes through Check, which throws std::runtime_error. Certificates and keys
 * leave as PEM text, and bundles as DER bytes in a std::string.
 */
#include "support/test_certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>
#include <vector>

namespace vardbro::testing {

namespace {

// The free function is a template argument, so the deleter is stateless and each pointer stays one
// pointer wide.
template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* pointer) const { Free(pointer); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using IntegerPtr = std::unique_ptr<ASN1_INTEGER, Deleter<ASN1_INTEGER, ASN1_INTEGER_free>>;
using Pkcs12Ptr = std::unique_ptr<PKCS12, Deleter<PKCS12, PKCS12_free>>;
using ExtensionPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;
// pop_free releases every member certificate along with the stack.
void FreeCertificates(STACK_OF(X509) * stack) { sk_X509_pop_free(stack, X509_free); }
using CertificatesPtr = std::unique_ptr<STACK_OF(X509), Deleter<STACK_OF(X509), FreeCertificates>>;

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what + " failed");
}

KeyPtr NewKey() {
  KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  Check(key != nullptr, "key generation");
  return key;
}

// Reads everything pending in a memory BIO; an empty BIO gives an empty string without a read.
std::string BioText(BIO* bio) {
  std::string text(BIO_ctrl_pending(bio), '\0');
  if (!text.empty())
    Check(BIO_read(bio, text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size()), "BIO_read");
  return text;
}

BioPtr MemoryBio() {
  BioPtr bio(BIO_new(BIO_s_mem()));
  Check(bio != nullptr, "BIO_new");
  return bio;
}

BioPtr ReadBio(std::string_view text) {
  // An empty view may have no data pointer, which OpenSSL refuses.
  BioPtr bio(BIO_new_mem_buf(text.empty() ? "" : text.data(), static_cast<int>(text.size())));
  Check(bio != nullptr, "BIO_new_mem_buf");
  return bio;
}

std::string CertificatePemOf(X509* certificate) {
  BioPtr bio = MemoryBio();
  Check(PEM_write_bio_X509(bio.get(), certificate) == 1, "PEM_write_bio_X509");
  return BioText(bio.get());
}

std::string KeyPemOf(EVP_PKEY* key) {
  BioPtr bio = MemoryBio();
  Check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
        "PEM_write_bio_PrivateKey");
  return BioText(bio.get());
}

// Wraps the given content bytes in a DER INTEGER (tag 0x02 and a one-byte short-form length), so
// the content must hold 1 to 127 bytes: one content byte yields three bytes of DER.
IntegerPtr SerialFromDer(std::string_view content) {
  Check(!content.empty() && content.size() < 128, "serial length");
  std::string der = "\x02";
  der += static_cast<char>(content.size());
  der += content;
  const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
  IntegerPtr serial(d2i_ASN1_INTEGER(nullptr, &cursor, static_cast<long>(der.size())));
  Check(serial != nullptr, "serial decoding");
  return serial;
}

// The context names the issuer and the subject so that values such as "hash" and "keyid" can be
// computed from their keys; the subject's public key must already be set.
void AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  ExtensionPtr extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
  Check(extension != nullptr && X509_add_ext(certificate, extension.get(), -1) == 1, "extension");
}

// Gives an unsigned certificate carrying only the subject CN, serial, validity and public key; the
// caller adds the issuer name and extensions and then signs.
X509Ptr NewCertificate(const std::string& commonName, std::string_view serialDer, TimePoint notBefore,
                       TimePoint notAfter, EVP_PKEY* subjectKey) {
  X509Ptr certificate(X509_new());
  // The version value 2 means X.509 v3, which extensions require.
  Check(certificate != nullptr && X509_set_version(certificate.get(), 2) == 1, "X509_new");
  Check(X509_set_serialNumber(certificate.get(), SerialFromDer(serialDer).get()) == 1, "serial");
  Check(
      ASN1_TIME_set(X509_getm_notBefore(certificate.get()), std::chrono::system_clock::to_time_t(notBefore)) != nullptr,
      "notBefore");
  Check(ASN1_TIME_set(X509_getm_notAfter(certificate.get()), std::chrono::system_clock::to_time_t(notAfter)) != nullptr,
        "notAfter");
  X509_NAME* name = X509_get_subject_name(certificate.get());
  Check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0) == 1,
        "subject");
  Check(X509_set_pubkey(certificate.get(), subjectKey) == 1, "public key");
  return certificate;
}

}  // namespace

// The authority's private key and self-signed certificate, which Issue uses to sign and to name
// the issuer.
struct TestCertificateAuthority::Keys {
  KeyPtr key;
  X509Ptr certificate;
};

TestCertificateAuthority::TestCertificateAuthority(const std::string& commonName) : keys_(std::make_unique<Keys>()) {
  keys_->key = NewKey();
  const TimePoint now = std::chrono::system_clock::now();
  // The certificate is valid from 48 hours ago for 3650 days, so it is valid at once even to a
  // checker whose clock lags by up to two days.
  keys_->certificate = NewCertificate(commonName, "\x01", now - std::chrono::hours(48),
                                      now + std::chrono::hours(24 * 3650), keys_->key.get());
  X509* certificate = keys_->certificate.get();
  Check(X509_set_issuer_name(certificate, X509_get_subject_name(certificate)) == 1, "issuer");
  // Extensions are added before X509_sign because the signature covers them; the subject key
  // identifier set here is what issued certificates' "keyid" authority identifier refers to.
  AddExtension(certificate, certificate, NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(certificate, certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
  AddExtension(certificate, certificate, NID_subject_key_identifier, "hash");
  Check(X509_sign(certificate, keys_->key.get(), EVP_sha256()) > 0, "signing the authority");
  certificatePem_ = CertificatePemOf(certificate);
}

TestCertificateAuthority::~TestCertificateAuthority() = default;

// Each call makes a new key pair; the serial, validity and common name come from the request, and
// the issuer name and authority key identifier from this authority.
TestCertificate TestCertificateAuthority::Issue(const CertificateRequest& request) const {
  KeyPtr key = NewKey();
  X509Ptr certificate =
      NewCertificate(request.commonName, request.serialDer, request.notBefore, request.notAfter, key.get());
  Check(X509_set_issuer_name(certificate.get(), X509_get_subject_name(keys_->certificate.get())) == 1, "issuer");
  AddExtension(certificate.get(), keys_->certificate.get(), NID_basic_constraints, "critical,CA:FALSE");
  AddExtension(certificate.get(), keys_->certificate.get(), NID_authority_key_identifier, "keyid");
  // Server certificates get the request's serverNames as subject alternative names plus
  // serverAuth; all others get clientAuth alone.
  if (request.server) {
    AddExtension(certificate.get(), keys_->certificate.get(), NID_subject_alt_name, request.serverNames.c_str());
    AddExtension(certificate.get(), keys_->certificate.get(), NID_ext_key_usage, "serverAuth");
  } else {
    AddExtension(certificate.get(), keys_->certificate.get(), NID_ext_key_usage, "clientAuth");
  }
  Check(X509_sign(certificate.get(), keys_->key.get(), EVP_sha256()) > 0, "signing");
  // The private key leaves as unencrypted PEM.
  return TestCertificate{CertificatePemOf(certificate.get()), KeyPemOf(key.get())};
}

// Reads the certificate and key back from their PEM text, then adds every certificate found in
// chainPem, in order; an empty chainPem gives an empty chain.
std::string TestCertificate::Pkcs12(std::string_view password, std::string_view chainPem) const {
  BioPtr certificateBio = ReadBio(certificatePem);
  X509Ptr certificate(PEM_read_bio_X509(certificateBio.get(), nullptr, nullptr, nullptr));
  BioPtr keyBio = ReadBio(privateKeyPem);
  KeyPtr key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
  Check(certificate != nullptr && key != nullptr, "reading the certificate back");

  CertificatesPtr chain(sk_X509_new_null());
  BioPtr chainBio = ReadBio(chainPem);
  while (X509* member = PEM_read_bio_X509(chainBio.get(), nullptr, nullptr, nullptr)) sk_X509_push(chain.get(), member);

  // The password is copied so that it is NUL-terminated, which a string_view need not be.
  const std::string passwordText(password);
  // The zeros select OpenSSL's default encryption, iteration counts and key type, and "vardbro
  // test" is the bundle's friendly name.
  Pkcs12Ptr pkcs12(
      PKCS12_create(passwordText.c_str(), "vardbro test", key.get(), certificate.get(), chain.get(), 0, 0, 0, 0, 0));
  Check(pkcs12 != nullptr, "PKCS12_create");
  BioPtr out = MemoryBio();
  Check(i2d_PKCS12_bio(out.get(), pkcs12.get()) == 1, "i2d_PKCS12_bio");
  return BioText(out.get());
}

}  // namespace vardbro::testing
