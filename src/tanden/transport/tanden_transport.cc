/*
 * Sets up the transport state every exchange in a process shares: libcurl is initialised once, a
 * warning is logged when the server certificate goes unchecked, and the endpoint in use sits
 * behind a mutex so that it can be switched and read from any thread.
 */
#include "tanden/transport/tanden_transport.h"

#include <curl/curl.h>

#include <stdexcept>

namespace vardbro {

namespace {

// libcurl's global set-up, once, before the first exchange of any thread.
void InitialiseCurl() {
  static std::once_flag once;
  // When the lambda throws, call_once leaves the flag unset, so the next constructor tries the
  // set-up again.
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("libcurl cannot be initialised");
  });
}

}  // namespace

// Members are initialised in declaration order: serverAuthorities comes before settings_ and reads
// `settings` before the move, while endpoint_ comes after and reads settings_.
TandenTransport::TandenTransport(TransportSettings settings, CertificatePasswordDecoder decodePassword,
                                 EventReporting& reporting)
    : serverAuthorities(settings.serverAuthorityFile),
      settings_(std::move(settings)),
      decodePassword_(std::move(decodePassword)),
      endpoint_(settings_.internetAddress) {
  InitialiseCurl();
  if (!settings_.verifyServerCertificate) {
    reporting.LogError(
        "WARNING: FK's server certificate is NOT verified (\\Tanden VerifyServerCertificate is FALSE). Anyone between "
        "this computer and FK can read and change what is sent. Allowed in test installations only.",
        "GeneralError_", 0);
  }
}

void TandenTransport::SelectTandenEndpoint(bool useSjunet) {
  std::lock_guard lock(endpointMutex_);
  endpoint_ = useSjunet ? settings_.sjunetAddress : settings_.internetAddress;
}

std::string TandenTransport::TandenEndpoint() const {
  std::lock_guard lock(endpointMutex_);
  return endpoint_;
}

}  // namespace vardbro
