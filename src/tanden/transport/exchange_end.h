#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace vardbro {

// How an exchange with FK ended, for the program's counts: an outcome word
// (host/telemetry/program_metrics.h) and, when it failed, the error's text.
struct ExchangeEnd {
  std::string_view outcome;
  std::string detail;
};

// The end an exchange came to by throwing `error`: a SOAP fault is FK's
// answer ("fault"), then "timeout", "not_delivered", "certificate_error", and
// "error" for anything else.
ExchangeEnd ExchangeEndOf(const std::exception_ptr& error);

}  // namespace vardbro
