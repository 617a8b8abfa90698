#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fksim/soap_request.h"
#include "tanden/model/shared_types.h"

// The answers the simulator sends: an envelope of the request's SOAP version
// around one answer element, or a SOAP fault whose detail is an
// FK.TV.ErrorResponse, as the agency reports a refused request.
namespace vardbro::fksim {

struct HttpAnswer {
  int status = 200;
  std::string contentType;
  std::string body;
};

struct SoapFault {
  // "Sender" (the request is at fault) or "Receiver"; written as the SOAP
  // 1.1 "Client" / "Server" in a 1.1 envelope.
  std::string code = "Sender";
  std::string reason;  // the fault string
  std::string requestId;
  std::string organizationNumber;  // empty: left out
  std::vector<tanden::ErrorType> errors;
};

// `answerElement` is the answer element's text (no XML declaration).
HttpAnswer SoapAnswer(SoapVersion version, std::string_view answerElement);

// `body` as it is, with the content type of the version's SOAP answers.
HttpAnswer RawAnswer(SoapVersion version, std::string body);

// Faults go with HTTP status 500, as SOAP stacks commonly send them whatever
// the fault code.
HttpAnswer SoapFaultAnswer(SoapVersion version, const SoapFault& fault, const std::string& typesNamespace);

}  // namespace vardbro::fksim
