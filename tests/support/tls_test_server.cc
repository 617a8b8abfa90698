/*
 * Wraps httplib's SSLServer for tests. The constructor hands httplib a callback that loads the
 * identity's PEM certificate and key into the SSL_CTX and, when a client authority is given,
 * demands client certificates issued by it. Start binds a free loopback port, runs the listen loop
 * on its own thread and waits until the loop runs. The destructor stops the loop and joins the
 * thread. Url is built from the bound port, so it only means something after Start.
 */
#include "support/tls_test_server.h"

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace vardbro::testing {

namespace {

struct BioFree {
  void operator()(BIO* bio) const { BIO_free_all(bio); }
};
struct X509Free {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

std::unique_ptr<BIO, BioFree> ReadBio(const std::string& text) {
  // A memory BIO from BIO_new_mem_buf reads the string's storage in place, so the text must
  // outlive the BIO; both live only within SetUp.
  return std::unique_ptr<BIO, BioFree>(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

// Returning false makes httplib drop the context, which the constructor then sees through
// is_valid.
bool SetUp(SSL_CTX& context, const TlsServerIdentity& identity) {
  auto certificateBio = ReadBio(identity.certificatePem);
  std::unique_ptr<X509, X509Free> certificate(PEM_read_bio_X509(certificateBio.get(), nullptr, nullptr, nullptr));
  auto keyBio = ReadBio(identity.privateKeyPem);
  std::unique_ptr<EVP_PKEY, KeyFree> key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
  // SSL_CTX_use_certificate and SSL_CTX_use_PrivateKey take their own references, so the local
  // copies are freed on return.
  if (!certificate || !key || SSL_CTX_use_certificate(&context, certificate.get()) != 1 ||
      SSL_CTX_use_PrivateKey(&context, key.get()) != 1) {
    return false;
  }
  if (identity.clientAuthorityPem.empty()) return true;

  auto authorityBio = ReadBio(identity.clientAuthorityPem);
  std::unique_ptr<X509, X509Free> authority(PEM_read_bio_X509(authorityBio.get(), nullptr, nullptr, nullptr));
  // The authority goes both into the trust store used for verification and into the CA names sent
  // to clients in the certificate request.
  if (!authority || X509_STORE_add_cert(SSL_CTX_get_cert_store(&context), authority.get()) != 1 ||
      SSL_CTX_add_client_CA(&context, authority.get()) != 1) {
    return false;
  }
  SSL_CTX_set_verify(&context, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  // Without a session context OpenSSL refuses to resume a verified client's session.
  static constexpr unsigned char kSessionContext[] = "vardbro-test";
  return SSL_CTX_set_session_id_context(&context, kSessionContext, sizeof kSessionContext - 1) == 1;
}

}  // namespace

TlsTestServer::TlsTestServer(const TlsServerIdentity& identity)
    : server_([identity](SSL_CTX& context) { return SetUp(context, identity); }) {
  if (!server_.is_valid()) throw std::runtime_error("the TLS test server cannot use its certificate");
}

TlsTestServer::~TlsTestServer() {
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

void TlsTestServer::Start() {
  // port_ stays 0 until this bind, and a value of 0 or less means the bind failed.
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the TLS test server cannot bind a port");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() does nothing before the loop runs, so a test that ends at once
  // would leave the loop waiting for ever.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!server_.is_running()) {
    if (std::chrono::steady_clock::now() > giveUp) throw std::runtime_error("the TLS test server does not start");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::string TlsTestServer::Url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace vardbro::testing
