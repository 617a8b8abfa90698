/*
 * Generates a test PKI with OpenSSL and writes it as files: a self-signed CA, then a server and a
 * client certificate, both signed by the CA's key under its name. Each certificate gets a fresh
 * RSA 2048 key. Certificates and keys are written as PEM, with the keys unencrypted and limited to
 * the owner. The client key, the client certificate and the CA also go into a PKCS#12 bundle. Each
 * checked OpenSSL call passes through Check, which turns the library's queued errors into one
 * runtime_error naming the step. Owned handles are freed by unique_ptr with the matching free
 * function.
 */
#include "fksim/test_pki.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

namespace vardbro::fksim {
namespace {

// Binds an OpenSSL free function into a unique_ptr deleter type, so each handle is released on
// every path, including when Check throws.
template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* pointer) const { Free(pointer); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Pkcs12 = std::unique_ptr<PKCS12, Deleter<PKCS12, PKCS12_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

void Check(bool ok, const std::string& step) {
  if (ok) return;
  std::string reasons;
  // Drains the whole OpenSSL error queue and appends each entry after "; ", which also leaves the
  // queue empty for the next step.
  while (const unsigned long code = ERR_get_error()) {
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    reasons += std::string("; ") + buffer;
  }
  throw std::runtime_error("making the test PKI failed at " + step + reasons);
}

Key NewKey() {
  Key key(EVP_RSA_gen(2048));
  Check(key != nullptr, "generating an RSA key");
  return key;
}

void AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // Issuer and subject are set so that values such as "hash" for the subject key identifier can be
  // computed; no config database is used.
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  Check(extension != nullptr, std::string("making the extension ") + value);
  // X509_add_ext stores its own copy, so the extension built here is freed right after.
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

// Signed by `issuerKey` under `issuer`'s name; self-signed when issuer is null.
Certificate NewCertificate(const std::string& commonName, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey,
                           const std::vector<std::pair<int, const char*>>& extensions) {
  Certificate certificate(X509_new());
  Check(certificate != nullptr, "creating a certificate");
  // The version value 2 means X.509 v3, which extensions require.
  X509_set_version(certificate.get(), 2);
  unsigned char serial[12];
  Check(RAND_bytes(serial, sizeof serial) == 1, "drawing a serial number");
  serial[0] &= 0x7f;  // positive
  serial[0] |= 0x10;  // and of full length, so the serial text has all its bytes
  BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
  Check(number && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get())), "setting the serial number");
  BN_free(number);
  // The certificate is valid from one day before now until two years ahead.
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -24L * 3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 2L * 365 * 24 * 3600);
  X509_set_pubkey(certificate.get(), key);
  X509_NAME* name = X509_get_subject_name(certificate.get());
  X509_NAME_add_entry_by_txt(name, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("SE"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("vardbro-fksim"), -1, -1,
                             0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                             -1, 0);
  // With no issuer, the certificate names itself as issuer and is its own signer, as the CA is;
  // issuerKey must then be its own key.
  X509_set_issuer_name(certificate.get(), issuer ? X509_get_subject_name(issuer) : name);
  X509* signer = issuer ? issuer : certificate.get();
  for (const auto& [nid, value] : extensions) AddExtension(certificate.get(), signer, nid, value);
  Check(X509_sign(certificate.get(), issuerKey, EVP_sha256()) > 0, "signing the certificate of " + commonName);
  return certificate;
}

Bio OpenFile(const std::filesystem::path& file) {
  Bio bio(BIO_new_file(file.c_str(), "wb"));
  Check(bio != nullptr, "creating " + file.string());
  return bio;
}

void WriteCertificate(const std::filesystem::path& file, X509* certificate) {
  // The Bio is a temporary that is closed at the end of this statement, so the file is complete
  // when the call returns.
  Check(PEM_write_bio_X509(OpenFile(file).get(), certificate) == 1, "writing " + file.string());
}

void WriteKey(const std::filesystem::path& file, EVP_PKEY* key) {
  Check(PEM_write_bio_PrivateKey(OpenFile(file).get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
        "writing " + file.string());
  // The key is written as unencrypted PEM; afterwards only the owner may read or write the file.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Least significant byte first, two upper-case digits a byte.
std::string SerialText(X509* certificate) {
  BIGNUM* number = ASN1_INTEGER_to_BN(X509_get_serialNumber(certificate), nullptr);
  Check(number != nullptr, "reading the serial number");
  std::vector<unsigned char> bytes(static_cast<std::size_t>(BN_num_bytes(number)));
  BN_bn2bin(number, bytes.data());
  BN_free(number);
  std::string text;
  // BN_bn2bin gives the bytes most significant first, so walking them backwards gives the stated
  // order: bytes 0x1A 0x2B 0x3C become "3C2B1A".
  for (auto byte = bytes.rbegin(); byte != bytes.rend(); ++byte) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", *byte);
    text += digits;
  }
  return text;
}

}  // namespace

TestPki MakeTestPki(const std::filesystem::path& directory, const std::string& pkcs12Password) {
  std::filesystem::create_directories(directory);
  TestPki pki{directory / "ca.pem",
              directory / "server.pem",
              directory / "server-key.pem",
              directory / "clinic.pem",
              directory / "clinic-key.pem",
              directory / "clinic.p12",
              ""};

  const Key caKey = NewKey();
  // The CA must come first, because the server and client certificates take its subject as their
  // issuer and are signed by caKey.
  const Certificate ca = NewCertificate("vardbro-fksim test CA", caKey.get(), nullptr, caKey.get(),
                                        {{NID_basic_constraints, "critical,CA:TRUE"},
                                         {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                         {NID_subject_key_identifier, "hash"}});
  const Key serverKey = NewKey();
  const Certificate server = NewCertificate("localhost", serverKey.get(), ca.get(), caKey.get(),
                                            {{NID_basic_constraints, "CA:FALSE"},
                                             {NID_key_usage, "critical,digitalSignature,keyEncipherment"},
                                             {NID_ext_key_usage, "serverAuth"},
                                             {NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1"}});
  const Key clientKey = NewKey();
  const Certificate client = NewCertificate("Testkliniken AB", clientKey.get(), ca.get(), caKey.get(),
                                            {{NID_basic_constraints, "CA:FALSE"},
                                             {NID_key_usage, "critical,digitalSignature,keyEncipherment"},
                                             {NID_ext_key_usage, "clientAuth"}});

  WriteCertificate(pki.caCertificate, ca.get());
  WriteCertificate(pki.serverCertificate, server.get());
  WriteKey(pki.serverKey, serverKey.get());
  WriteCertificate(pki.clientCertificate, client.get());
  WriteKey(pki.clientKey, clientKey.get());

  STACK_OF(X509)* chain = sk_X509_new_null();
  sk_X509_push(chain, ca.get());
  Pkcs12 bundle(
      PKCS12_create(pkcs12Password.c_str(), "Testkliniken AB", clientKey.get(), client.get(), chain, 0, 0, 0, 0, 0));
  // sk_X509_free frees only the stack, not the CA certificate, which `ca` still owns.
  sk_X509_free(chain);
  Check(bundle != nullptr, "making clinic.p12");
  Check(i2d_PKCS12_bio(OpenFile(pki.clientPkcs12).get(), bundle.get()) == 1, "writing clinic.p12");
  std::filesystem::permissions(pki.clientPkcs12,
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  pki.clientSerial = SerialText(client.get());
  std::ofstream(directory / "clinic-serial.txt") << pki.clientSerial << "\n";
  return pki;
}

}  // namespace vardbro::fksim
