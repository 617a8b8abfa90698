#pragma once

#include <stdexcept>

namespace vardbro::fksim {

// A request the simulator refuses: not a SOAP message of the TANDEN service,
// or not valid against its schema. Answered with a SOAP fault that carries
// the message.
class RequestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vardbro::fksim
