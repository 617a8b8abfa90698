/*
 * Classifies how an exchange ended by rethrowing the exception it ended with and matching its kind
 * to an outcome word.
 */
#include "tanden/transport/exchange_end.h"

#include "host/telemetry/program_metrics.h"
#include "tanden/transport/remote_fault.h"
#include "tanden/transport/transport_errors.h"

namespace vardbro {

ExchangeEnd ExchangeEndOf(const std::exception_ptr& error) {
  try {
    // `error` must hold an exception; the first matching catch decides, so the specific kinds stay
    // above std::exception.
    std::rethrow_exception(error);
  } catch (const ERemotableException& fault) {
    return {outcome::kFault, fault.what()};
  } catch (const ResponseTimeoutError& timeout) {
    return {outcome::kTimeout, timeout.what()};
  } catch (const RequestNotDeliveredError& notDelivered) {
    return {outcome::kNotDelivered, notDelivered.what()};
  } catch (const CertificateError& certificate) {
    return {outcome::kCertificate, certificate.what()};
  } catch (const std::exception& other) {
    return {outcome::kError, other.what()};
  } catch (...) {
    return {outcome::kError, "an error of unknown kind"};
  }
}

}  // namespace vardbro
