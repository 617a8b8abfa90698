/*
 * Decides, from the error a failed send raised, whether FK can have the request, and uses that to
 * settle send marks committed before the send. OutcomeOfFailedSend sorts faults through IsRefusal
 * and other errors by their type. SendMarked consults it only after `send` threw, runs `takeBack`
 * only for NotReceived, and rethrows the send's error in every case. JournalReceipt writes FK's
 * receipt in a transaction of its own and reports a failure rather than raising it.
 */
#include "operations/exchange/send_outcome.h"

#include <string>
#include <string_view>

#include "db/journal/fk_journal.h"
#include "db/odbc/transaction.h"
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
  // FK's error code decides on its own, so a Receiver fault carrying FK's ErrorResponse is still a
  // refusal; a code of only blanks is trimmed to nothing and does not count.
  if (!Trim(ElementText(fault.FaultDetail(), "error-code")).empty()) return true;
  std::string_view code = fault.FaultCode();
  // Drops any prefix up to the last colon: "SOAP-ENV:Sender" leaves "Sender" and "s:Client" leaves
  // "Client"; a code without a colon is compared whole.
  if (const size_t colon = code.rfind(':'); colon != std::string_view::npos) code.remove_prefix(colon + 1);
  return IEquals(code, "Sender") || IEquals(code, "Client");
}

}  // namespace

SendOutcome OutcomeOfFailedSend(const std::exception& error) {
  if (const auto* fault = dynamic_cast<const ERemotableException*>(&error)) {
    return IsRefusal(*fault) ? SendOutcome::NotReceived : SendOutcome::Unknown;
  }
  // With neither of these does any of the request reach FK's service. Every other exception, a
  // timeout or a plain runtime_error among them, falls through to Unknown.
  if (dynamic_cast<const RequestNotDeliveredError*>(&error) != nullptr ||
      dynamic_cast<const CertificateError*>(&error) != nullptr) {
    return SendOutcome::NotReceived;
  }
  return SendOutcome::Unknown;
}

void JournalReceipt(DataModule& dm, std::string_view handlerName, std::string_view what, int32_t journal,
                    std::string_view status, int32_t patientnr, std::string_view terapier) {
  try {
    Transaction write(dm.database2);
    UpdateJournalRowAfterSend(dm, journal, "OK:", status, patientnr, terapier);
    write.Commit();
  } catch (const std::exception& error) {
    dm.LogError("Error in " + std::string(handlerName) + ": FK took " + std::string(what) +
                    ", but its journal row could not be completed: " + error.what(),
                "GeneralError_");
  }
}

void SendMarked(DataModule& dm, std::string_view handlerName, const std::function<void()>& send,
                const std::function<bool()>& takeBack, bool& unsettled) {
  unsettled = false;
  try {
    send();
  } catch (const std::exception& sendError) {
    // Set before the outcome is judged, so an Unknown outcome or a takeBack that throws leaves the
    // marks counted as unsettled.
    unsettled = true;
    if (OutcomeOfFailedSend(sendError) == SendOutcome::NotReceived) {
      try {
        // When takeBack answers false, the marks have moved on and stay, so the flag stays true.
        unsettled = !takeBack();
      } catch (const std::exception& error) {
        dm.LogError("Error in " + std::string(handlerName) + ": FK did not take the request (" + sendError.what() +
                        "), but its send marks could not be taken back: " + error.what(),
                    "GeneralError_");
      }
    }
    // Rethrows the send's own error, not takeBack's, so the caller converts what happened at FK.
    throw;
  }
}

}  // namespace vardbro
