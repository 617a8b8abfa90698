#pragma once

#include <mutex>
#include <string>

#include "host/logging/event_reporting.h"
#include "tanden/transport/certificate_cache.h"
#include "tanden/transport/password_decoder.h"
#include "tanden/transport/server_authorities.h"
#include "tanden/transport/tls_session_cache.h"
#include "tanden/transport/transport_settings.h"

namespace vardbro {

// What every exchange with FK shares in a process: the settings, the
// endpoint in use, the certificate cache and the lock of the expiry
// reminder. One per process, created at start-up and outliving every data
// module's SOAP client; all members may be used from any thread.
class TandenTransport {
 public:
  // Starts on the Internet address. When the server certificate check is off,
  // says so through `reporting` (LogError, "GeneralError_").
  TandenTransport(TransportSettings settings, CertificatePasswordDecoder decodePassword, EventReporting& reporting);
  TandenTransport(const TandenTransport&) = delete;
  TandenTransport& operator=(const TandenTransport&) = delete;

  const TransportSettings& Settings() const { return settings_; }
  const CertificatePasswordDecoder& DecodePassword() const { return decodePassword_; }

  // TandenEndpoint := the Sjunet address when `useSjunet`, else the Internet
  // address. Clients created afterwards send there.
  void SelectTandenEndpoint(bool useSjunet);
  std::string TandenEndpoint() const;

  CertificateCache fkcerts;
  // Sessions resumed by the next exchange with the same client certificate.
  TlsSessionCache tlsSessions;
  // What FK's server certificate is checked against.
  ServerAuthorities serverAuthorities;
  // Held while the expiry reminder reads and writes \CertifikatLogg.
  std::mutex reminderLock;

 private:
  const TransportSettings settings_;
  const CertificatePasswordDecoder decodePassword_;
  mutable std::mutex endpointMutex_;
  std::string endpoint_;
};

}  // namespace vardbro
