#pragma once

#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tanden/transport/client_certificate.h"
#include "tanden/transport/server_authorities.h"

namespace vardbro {

struct HttpsPostRequest {
  std::string url;
  // Whole header lines, "Name: value"; a line replaces the header of that name.
  std::vector<std::string> headers;
  std::string body;

  // The client certificate sent in the handshake. Null: the server's demand
  // for one is answered by `onCertificateDemand`, and a server that does not
  // ask gets no request at all.
  std::shared_ptr<const ClientCertificate> clientCertificate;
  std::function<std::shared_ptr<const ClientCertificate>()> onCertificateDemand;
  // TLS sessions of earlier exchanges to resume, and to which this one adds
  // its own; null: a full handshake, and the session is forgotten.
  CURLSH* tlsSessions = nullptr;

  // Checking of the server's certificate and host name against
  // `serverAuthorities`, which must outlive the call; without them no server
  // passes.
  bool verifyServer = true;
  ServerAuthorities* serverAuthorities = nullptr;

  // Limit of connecting, and of sending or receiving without progress.
  std::chrono::milliseconds transferTimeout{120000};
  // When set, the exchange is abandoned once this moment passes.
  std::optional<std::chrono::steady_clock::time_point> responseDeadline;
};

struct HttpsPostAnswer {
  long status = 0;
  std::string body;
};

// One HTTPS POST (HTTP/1.1) on a connection of its own. Throws
// ResponseTimeoutError when the deadline passed first, CertificateError when
// the request would have gone without a client certificate, and
// SoapTransportError for every other failure (with the reason libcurl and
// OpenSSL gave).
HttpsPostAnswer HttpsPost(const HttpsPostRequest& request);

}  // namespace vardbro
