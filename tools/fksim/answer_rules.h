#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tanden/model/elements.h"
#include "tanden/port/tanden_operations.h"

// What the simulator answers when no test has scripted otherwise. The rules
// are simple on purpose, and the README and --help state them:
//
// - A treatment line whose treatment code is "999" is denied (status D, with
//   a reimbursement comment); every other line is accepted (S in a
//   validation, A in a submission or pre-assessment).
// - The claim amount is the sum of the prices of the accepted lines, with
//   two decimals; a claim or pre-assessment with a denied line has status D,
//   else A. A validation sets pre-assessment-flag when the priced total is
//   15000 or more.
// - The patient check takes the birth date from the personal identity number
//   (yyyymmdd…, or yymmdd…, with a coordination number's day less 60;
//   1970-01-01 for a foreign identity number). The patient is eligible from
//   the age of 24; the allowance (atb) is 600 up to 29 and from 65, else
//   300, for this year and the next, unused.
// - Submissions, pre-assessments, special-care pre-assessments, reversals,
//   subscriptions, round trips and the last file of an attachment (end-flag
//   true) get a receipt and queue their answer for the clinic of the
//   request's clinic-id; patient registrations and statistical visits get a
//   receipt only. New claim, decision and contract numbers count up from
//   500000001.
namespace vardbro::fksim {

// The answers to one request: the answer element sent at once and, for the
// requests FK answers later, the answer queued for the clinic.
struct RuleOutcome {
  std::string answerElement;
  std::optional<tanden::GetMessageResponseType> queued;
};

struct RuleContext {
  std::string typesNamespace;
  tanden::Date today;
  std::atomic<std::int64_t>* nextNumber;  // claim, decision and contract numbers
};

// `requestText` is the request element as a document of its own. Throws
// RequestError for a request the rules cannot answer (an unreadable identity
// number) and TandenMessageError for one the model cannot read. Not for
// GetMessage, which the queues answer.
RuleOutcome ApplyAnswerRules(const tanden::TandenOperation& operation, std::string_view requestText,
                             RuleContext& context);

// The request-id of the one answer a GetMessage answer holds; empty when no
// slot is set.
std::string QueuedRequestId(const tanden::GetMessageResponseType& answer);
// The XML name of that slot ("SubmitClaimResponse.v3"); empty when none.
std::string QueuedSlotName(const tanden::GetMessageResponseType& answer);
// How many slots are set.
int QueuedSlotCount(const tanden::GetMessageResponseType& answer);

}  // namespace vardbro::fksim
