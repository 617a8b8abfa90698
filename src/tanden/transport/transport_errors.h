#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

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

// FK answered (a status that carries a SOAP message) with something that is
// no SOAP answer: not XML, no envelope, an empty body. The text is kept with
// the error, for whoever must not lose what FK sent.
class UnreadableSoapAnswer : public SoapTransportError {
 public:
  UnreadableSoapAnswer(const std::string& message, std::string_view answer)
      : SoapTransportError(message), answer_(answer) {}
  const std::string& Answer() const { return answer_; }

 private:
  std::string answer_;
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
