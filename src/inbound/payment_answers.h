#pragma once

#include <string>
#include <vector>

#include "inbound/answer_scope.h"
#include "tanden/model/queued_answer_types.h"

namespace vardbro {

// ProcessPaymentSpecificationResponseV2: FK's payment and the claims it
// pays, stored (FKBETALNING, FKBETCLAIM) and, with bookkeeping on, posted —
// all in the transaction that settles the kept answer, so a payment is
// applied exactly once. When the database refuses it, nothing of it stays
// written, the answer stays kept for the next run, and every line of it goes
// to "FKPaymentsToInsertManually_" in a form an operator can enter by hand,
// under a first line that says where the payment waits and when to enter it
// by hand (only once the kept answer is left for an operator).
void ProcessPaymentSpecificationResponseV2(AnswerScope& scope, const tanden::PaymentSpecificationResponse2Type* answer);

// Those lines: the payment (id, clinic id, total, issue date yyyy-mm-dd),
// then one per claim (payment id, claim id, amount with "." as decimal
// separator, foreign identity number, personal number, original claim id).
std::vector<std::string> ManualEntryLines(const tanden::PaymentSpecificationResponse2Type& answer);

}  // namespace vardbro
