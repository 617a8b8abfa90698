#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "util/clock.h"

namespace vardbro::testing {

// What a test certificate should hold. The serial is given as the content
// octets of its DER INTEGER, most significant first, so that tests can make
// exactly the byte sequence they need (also one with the sign bit set).
struct CertificateRequest {
  std::string commonName;
  std::string serialDer;
  TimePoint notBefore = std::chrono::system_clock::now() - std::chrono::hours(24);
  TimePoint notAfter = std::chrono::system_clock::now() + std::chrono::hours(24 * 365);
  // A server certificate names these (subjectAltName syntax); a client one
  // names none.
  bool server = false;
  std::string serverNames = "DNS:localhost,IP:127.0.0.1";
};

// An issued certificate with its private key, both PEM.
struct TestCertificate {
  std::string certificatePem;
  std::string privateKeyPem;

  // The certificate, its key and `chainPem` (certificates, PEM) as a PKCS#12
  // file protected by `password`.
  std::string Pkcs12(std::string_view password, std::string_view chainPem = {}) const;
  // Certificate and key in one PEM text, as a store file holds them.
  std::string Pem() const { return certificatePem + privateKeyPem; }
};

// A certificate authority made on the spot (EC P-256 keys, SHA-256
// signatures), for TLS tests that must not depend on anything installed.
class TestCertificateAuthority {
 public:
  explicit TestCertificateAuthority(const std::string& commonName);
  ~TestCertificateAuthority();
  TestCertificateAuthority(const TestCertificateAuthority&) = delete;
  TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

  TestCertificate Issue(const CertificateRequest& request) const;
  const std::string& CertificatePem() const { return certificatePem_; }

 private:
  struct Keys;
  std::unique_ptr<Keys> keys_;
  std::string certificatePem_;
};

}  // namespace vardbro::testing
