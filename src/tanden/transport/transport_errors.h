#pragma once

#include <stdexcept>

namespace vardbro {

// An exchange with FK that failed before an answer could be read: no
// connection, TLS refused, an HTTP error status, an answer that is no SOAP
// envelope. The message says which, with the details the layer below gave.
class SoapTransportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An exchange that failed so that FK cannot have taken the request: nothing
// of it left (no endpoint, no connection, the TLS handshake refused), or FK's
// side refused it before handling it (an HTTP status 4xx, 503). Whoever
// marked the request as sent may take the mark back.
class RequestNotDeliveredError : public SoapTransportError {
 public:
  using SoapTransportError::SoapTransportError;
};

// FK did not answer within the response time; the exchange was abandoned.
class ResponseTimeoutError : public SoapTransportError {
 public:
  using SoapTransportError::SoapTransportError;
};

// A certificate or key that cannot be read or used; raised before anything
// of the request is sent.
class CertificateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vardbro
