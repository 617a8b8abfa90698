#include "operations/exchange/send_outcome.h"

#include <string_view>

#include "tanden/transport/remote_fault.h"
#include "tanden/transport/transport_errors.h"
#include "util/text.h"

namespace vardbro {

namespace {

// FK's ErrorResponse in the detail, or a fault code that puts the fault on
// the request (SOAP 1.2 "Sender", 1.1 "Client"): a refusal. A "Receiver"
// fault without FK's error may come from anything between the client and
// FK's service, after the request was handled.
bool IsRefusal(const ERemotableException& fault) {
  if (!Trim(ElementText(fault.FaultDetail(), "error-code")).empty()) return true;
  std::string_view code = fault.FaultCode();
  if (const size_t colon = code.rfind(':'); colon != std::string_view::npos) code.remove_prefix(colon + 1);
  return IEquals(code, "Sender") || IEquals(code, "Client");
}

}  // namespace

SendOutcome OutcomeOfFailedSend(const std::exception& error) {
  if (const auto* fault = dynamic_cast<const ERemotableException*>(&error)) {
    return IsRefusal(*fault) ? SendOutcome::kNotReceived : SendOutcome::kUnknown;
  }
  if (dynamic_cast<const RequestNotDeliveredError*>(&error) != nullptr ||
      dynamic_cast<const CertificateError*>(&error) != nullptr) {
    return SendOutcome::kNotReceived;
  }
  return SendOutcome::kUnknown;
}

}  // namespace vardbro
