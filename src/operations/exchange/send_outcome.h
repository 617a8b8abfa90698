#pragma once

#include <exception>

namespace vardbro {

// What a request whose send failed may have done at FK. A handler that
// marked its request as sent before the send (so that a crash after FK's
// receipt cannot let it go twice) takes the mark back only when FK cannot
// have it.
enum class SendOutcome {
  // FK does not have the request: FK refused it with a fault (its own error
  // or the request at fault), or nothing of it reached FK's service.
  kNotReceived,
  // FK may have it: no answer in time, a connection lost after the request
  // left, a server fault that names no refusal, an answer that cannot be read.
  kUnknown,
};

SendOutcome OutcomeOfFailedSend(const std::exception& error);

}  // namespace vardbro
