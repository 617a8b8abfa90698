#pragma once

#include <exception>
#include <string>

#include "command/reply.h"
#include "operations/exchange/failure_policy.h"

namespace vardbro {

// What a handler's failure leaves behind.
struct ConvertedFailure {
  Reply reply;
  // The failure as reported ("Error in " + handler + ": " + logText) and as
  // the journal record's status.
  std::string logText;
  // The journal record's message; empty leaves the row's message as it is.
  std::string journalMessage;
  // The report LogError files: "Error in " + handler + ": " + logText,
  // unless the form words it otherwise.
  std::string report;
};

// The reply, report and journal texts of `error` under `policy`;
// `replySoFar` is what the handler had answered when it failed.
ConvertedFailure ConvertFailure(const FailurePolicy& policy, const std::exception& error, const Reply& replySoFar);

// The name a report gives the kind of failure (a fault from FK, a database,
// transport, certificate or message error, or any other).
std::string ExceptionClassName(const std::exception& error);
// ExceptionClassName + " error raised, with message: " + the message.
std::string ErrorRaisedText(const std::exception& error);

}  // namespace vardbro
