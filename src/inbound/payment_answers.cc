/*
 * Stores a FK payment and settles each claim it pays. ProcessPaymentSpecificationResponseV2 writes
 * the payment, then one SettlePaidClaim per reimbursed claim, inside one Transaction on database2
 * that scope.CommitSettled commits together with the kept answer's Applied state. On any other
 * error the scope is marked failed, and ManualEntryLines' lines go to the manual-entry log.
 * DateText and ClaimAmountText build the values for both the database writes and the manual lines,
 * so an operator enters exactly what the run tried to store.
 */
#include "inbound/payment_answers.h"

#include <cstdio>
#include <exception>

#include "db/journal/quick_requests.h"
#include "db/writeback/payment_writes.h"
#include "inbound/answer_codes.h"
#include "settlement/payment_settlement.h"
#include "tanden/model/values.h"

namespace vardbro {

namespace {

// Shared prefix for both the already-settled report and the failure report.
constexpr std::string_view kReport = "Error in Process_PaymentSpecificationResponse_v2: ";
constexpr std::string_view kManualLog = "FKPaymentsToInsertManually_";

// Zero-padded year-month-day: month 3 gives "03", day 7 gives "07". The 16-byte buffer holds a
// four-digit year with its separators; snprintf truncates anything longer rather than overrunning.
std::string DateText(const tanden::Date& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

void WriteManualEntries(AnswerScope& scope, const tanden::PaymentSpecificationResponse2Type& answer) {
  DataModule& dm = scope.dm;
  try {
    // "?" keeps the operator text readable when the scope carries no kept answer.
    const std::string kept = scope.kept != nullptr ? std::to_string(scope.kept->number) : std::string("?");
    dm.Owner().reporting.LogError(
        "Payment " + answer.paymentId + " could not be stored; it waits as answer " + kept +
            " in FKSVAR and is stored by a later run once the database accepts it. Enter the lines below by hand "
            "only when FKSVAR shows answer " +
            kept + " with STATUS F (left for an operator), and then mark it A.",
        kManualLog, 0);
    // The lines follow the header in the same log, so an operator finds them under the
    // instructions that name the kept answer.
    for (const std::string& line : ManualEntryLines(answer)) dm.Owner().reporting.LogError(line, kManualLog, 0);
  } catch (const std::exception& error) {
    // A failure to log is only reported here and not rethrown, so the caller still marks the quick
    // request failed.
    dm.LogError(std::string("Error in Process_PaymentSpecificationResponse_v2.Saving_to_File: ") + error.what(),
                "GeneralError_");
  }
}

// A paid claim whose answer carries no amount (the element missing or empty)
// is paid 0, as FK's payments have always been read; an amount that is there
// but is no amount is left to fail the payment, never taken for 0.
std::string ClaimAmountText(const tanden::ReimbursedClaim& claim) {
  const std::string& text = claim.claimAmount.Text();
  // Blank or whitespace-only text becomes "0"; "12.50" passes unchanged, and so does malformed
  // text.
  return tanden::TrimXmlSpace(text).empty() ? std::string("0") : text;
}

}  // namespace

std::vector<std::string> ManualEntryLines(const tanden::PaymentSpecificationResponse2Type& answer) {
  // The payment line comes first, followed by one line per claim in the answer's order.
  std::vector<std::string> lines{answer.paymentId + ", " + answer.clinicId.Text() + ", " + answer.totalAmount.Text() +
                                 ", " + DateText(answer.issueDate)};
  for (const tanden::ReimbursedClaim& claim : answer.reimbursedClaim) {
    // Missing optional fields become empty, so every claim line keeps six comma-separated fields.
    lines.push_back(answer.paymentId + ", " + claim.claimId.Text() + ", " + ClaimAmountText(claim) + ", " +
                    claim.foreignIdentityNumber.value_or("") + ", " + claim.socialSecurityNumber.value_or("") + ", " +
                    (claim.originalClaimId ? claim.originalClaimId->Text() : std::string()));
  }
  return lines;
}

void ProcessPaymentSpecificationResponseV2(AnswerScope& scope,
                                           const tanden::PaymentSpecificationResponse2Type* answer) {
  // A null answer is neither counted nor marked on the quick request.
  if (answer == nullptr) return;
  DataModule& dm = scope.dm;
  // Received is marked before writing; a later failure marks the quick request failed as well.
  if (scope.run.Quick()) MarkQuickRequestDone(dm, scope.run.quickJournal, kQuickPaymentReceived);
  scope.run.counters.paymentSpecifications++;
  try {
    Transaction write(dm.database2);
    WritePayment(dm.WriteBack(), answer->paymentId, answer->clinicId.Text(), answer->totalAmount.Text(),
                 DateText(answer->issueDate));
    for (const tanden::ReimbursedClaim& claim : answer->reimbursedClaim) {
      SettlePaidClaim(dm.WriteBack(), dm.Bookkeeping(), answer->paymentId, claim.claimId.Text(), ClaimAmountText(claim),
                      claim.foreignIdentityNumber.value_or(""), claim.socialSecurityNumber.value_or(""),
                      claim.originalClaimId ? claim.originalClaimId->Text() : "", false);
    }
    scope.CommitSettled(write, AnswerState::Applied);
  } catch (const AnswerAlreadySettled& settled) {
    dm.LogError(std::string(kReport) + settled.what(), "GeneralError_");
  } catch (const std::exception& error) {
    dm.LogError(std::string(kReport) + error.what(), "GeneralError_");
    scope.Failed(error.what());
    WriteManualEntries(scope, *answer);
    if (scope.run.Quick()) MarkQuickRequestDone(dm, scope.run.quickJournal, kQuickPaymentFailed);
  }
}

}  // namespace vardbro
