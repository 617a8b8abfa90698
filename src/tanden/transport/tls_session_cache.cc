/*
 * Keeps one libcurl share handle of TLS sessions per client certificate, keyed by the SHA-256 of
 * the certificate's DER form. SessionsOf takes the fingerprint outside the cache's mutex, then
 * finds or makes the share under it. The map owns each share until the cache is destroyed, and
 * each share hands libcurl one mutex per kind of locked data through its lock callbacks.
 */
#include "tanden/transport/tls_session_cache.h"

#include <openssl/evp.h>

#include <array>

#include "tanden/transport/openssl_handles.h"
#include "tanden/transport/transport_errors.h"

namespace vardbro {

namespace {

// The SHA-256 of the certificate's DER form.
std::string Fingerprint(const ClientCertificate& certificate) {
  // EVP_MAX_MD_SIZE holds any digest; X509_digest writes the real length, 32 bytes for SHA-256,
  // into `length`.
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (X509_digest(certificate.Certificate(), EVP_sha256(), digest.data(), &length) != 1) {
    throw SoapTransportError("the fingerprint of the client certificate " + certificate.SerialText() +
                             " cannot be taken: " + TakeOpenSslErrors());
  }
  // The raw digest bytes, not hex text, are the map key.
  return std::string(reinterpret_cast<const char*>(digest.data()), length);
}

}  // namespace

// One libcurl share handle of TLS sessions with the locks libcurl asks for
// around each use, one per kind of data it locks.
class TlsSessionCache::Share {
 public:
  Share() : handle_(curl_share_init()) {
    if (handle_ == nullptr) throw SoapTransportError("libcurl cannot make a share of TLS sessions");
    // The static callbacks get `this` back through USERDATA; the handle is cleaned up here because
    // a throwing constructor never runs the destructor.
    if (curl_share_setopt(handle_, CURLSHOPT_LOCKFUNC, Lock) != CURLSHE_OK ||
        curl_share_setopt(handle_, CURLSHOPT_UNLOCKFUNC, Unlock) != CURLSHE_OK ||
        curl_share_setopt(handle_, CURLSHOPT_USERDATA, this) != CURLSHE_OK ||
        curl_share_setopt(handle_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) != CURLSHE_OK) {
      curl_share_cleanup(handle_);
      throw SoapTransportError("libcurl cannot share TLS sessions");
    }
  }
  ~Share() { curl_share_cleanup(handle_); }
  Share(const Share&) = delete;
  Share& operator=(const Share&) = delete;

  CURLSH* Handle() const { return handle_; }

 private:
  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    // The access kind is ignored, so shared and exclusive requests both take the mutex
    // exclusively.
    static_cast<Share*>(user)->locks_.at(data).lock();
  }
  static void Unlock(CURL*, curl_lock_data data, void* user) { static_cast<Share*>(user)->locks_.at(data).unlock(); }

  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;
  CURLSH* handle_;
};

TlsSessionCache::TlsSessionCache() = default;
TlsSessionCache::~TlsSessionCache() = default;

CURLSH* TlsSessionCache::SessionsOf(const ClientCertificate& certificate) {
  std::string fingerprint = Fingerprint(certificate);
  std::lock_guard lock(mutex_);
  // operator[] inserts an empty pointer for a fingerprint not seen before, and the next line fills
  // it.
  std::unique_ptr<Share>& share = shares_[std::move(fingerprint)];
  if (!share) share = std::make_unique<Share>();
  return share->Handle();
}

}  // namespace vardbro
