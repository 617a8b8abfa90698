#pragma once

#include <curl/curl.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "tanden/transport/client_certificate.h"

namespace vardbro {

// TLS sessions of earlier exchanges, so that the next connection to FK
// resumes one instead of making a full handshake. A session stands for the
// client certificate it was made with, so the sessions are kept apart per
// certificate: an exchange resumes only sessions of the certificate it
// presents itself, never another clinic's. All members may be used from any
// thread.
class TlsSessionCache {
 public:
  TlsSessionCache();
  // Every transfer that used one of its shares must have ended.
  ~TlsSessionCache();
  TlsSessionCache(const TlsSessionCache&) = delete;
  TlsSessionCache& operator=(const TlsSessionCache&) = delete;

  // libcurl's share of the sessions made with `certificate` (the same
  // certificate, by content, gets the same share), made on first use and
  // kept as long as the cache. Throws SoapTransportError when libcurl cannot
  // make one.
  CURLSH* SessionsOf(const ClientCertificate& certificate);

 private:
  class Share;

  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<Share>> shares_;  // by certificate fingerprint
};

}  // namespace vardbro
