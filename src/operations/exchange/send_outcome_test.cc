/*
 * Checks OutcomeOfFailedSend against one case for each kind of failure. Each case throws from a
 * lambda, the catch hands the caught exception to the function, and SCOPED_TRACE names any case
 * whose outcome differs.
 */
#include "operations/exchange/send_outcome.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "tanden/transport/remote_fault.h"
#include "tanden/transport/transport_errors.h"

namespace vardbro {
namespace {

// FK's ErrorResponse as a fault's detail carries it.
std::string FkError(const std::string& code) {
  // Only the error-code text matters to IsRefusal, so the error text is fixed and the code is the
  // only variable part.
  return "<FK.TV.ErrorResponse><error><error-code>" + code +
         "</error-code><error-text>Fel</error-text></error>"
         "</FK.TV.ErrorResponse>";
}

// The Receiver case with FK's error and the blank-code case show that FK's code, not the fault
// code, decides, and that a code of only blanks counts as none. The "s:Server" code shows that a
// SOAP 1.1 server fault is not a refusal.
TEST(SendOutcomeTest, OnlyARefusalOrARequestThatNeverLeftMeansFkDoesNotHaveIt) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    SendOutcome outcome;
  } cases[] = {
      {"FK's own error, whatever the fault code",
       [] { throw ERemotableException("refused", "", "env:Receiver", FkError("1234")); }, SendOutcome::NotReceived},
      {"a SOAP 1.2 fault on the request", [] { throw ERemotableException("bad", "", "SOAP-ENV:Sender", ""); },
       SendOutcome::NotReceived},
      {"a SOAP 1.1 fault on the request", [] { throw ERemotableException("bad", "", "s:Client", ""); },
       SendOutcome::NotReceived},
      {"a server fault without FK's error", [] { throw ERemotableException("busy", "", "env:Receiver", ""); },
       SendOutcome::Unknown},
      {"a blank error code", [] { throw ERemotableException("busy", "", "s:Server", FkError("  ")); },
       SendOutcome::Unknown},
      {"nothing of the request left", [] { throw RequestNotDeliveredError("no connection"); },
       SendOutcome::NotReceived},
      {"no certificate to send with", [] { throw CertificateError("no certificate"); }, SendOutcome::NotReceived},
      {"no receipt in time", [] { throw ResponseTimeoutError("timeout"); }, SendOutcome::Unknown},
      {"a connection lost after the request left", [] { throw SoapTransportError("reset"); }, SendOutcome::Unknown},
      {"an answer that cannot be read", [] { throw std::runtime_error("no envelope"); }, SendOutcome::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.fail();
      // Reached only when the lambda returned, so a case that fails to throw is reported instead
      // of passing unchecked.
      FAIL() << "did not fail";
    } catch (const std::exception& error) {
      // The exception is caught by reference as std::exception, so the dynamic_casts inside
      // OutcomeOfFailedSend still see its real class.
      EXPECT_EQ(OutcomeOfFailedSend(error), c.outcome);
    }
  }
}

}  // namespace
}  // namespace vardbro
