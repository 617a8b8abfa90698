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

// FK did not answer within the response time; the exchange was abandoned.
class ResponseTimeoutError : public SoapTransportError {
 public:
  using SoapTransportError::SoapTransportError;
};

// A certificate or key that cannot be read or used.
class CertificateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vardbro
