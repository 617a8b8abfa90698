#pragma once

#include "inbound/answer_scope.h"
#include "tanden/model/queued_answer_types.h"

// FK's answers to claims: the amount FK pays and each line's status written
// into the cash-desk basket (M_KUNDKORG, M_HANDELSE) and the journal, the
// voucher posted when bookkeeping is on. Each routine does nothing for an
// absent answer and handles its own errors.
namespace vardbro {

// The fetch loop's entries for a submission answer: count it, note the
// answer the fetch command waits for, set the run's reply id and apply it as
// FK's fresh answer (`freshAnswer`: kept in CLAIMHEAD when it cannot be
// applied). Under release 5 a v3 answer goes the v4 way.
void AcceptSubmitClaimResponseV3(AnswerScope& scope, const tanden::SubmitClaimResponse3Type* answer, bool freshAnswer);
void AcceptSubmitClaimResponseV4(AnswerScope& scope, const tanden::SubmitClaimResponseFields* answer, bool freshAnswer);

// Applies one submission answer. `freshAnswer` false marks an answer re-read
// from CLAIMHEAD, whose outcome is recorded there (100, 200, or one more
// failed attempt).
void ProcessSubmitClaimResponseV3(AnswerScope& scope, const tanden::SubmitClaimResponse3Type* answer, bool freshAnswer);
void ProcessSubmitClaimResponseV4(AnswerScope& scope, const tanden::SubmitClaimResponseFields* answer,
                                  bool freshAnswer);

// Applies one claim answer (the older form without line statuses).
void ProcessClaimResponse(AnswerScope& scope, const tanden::ClaimResponseType* answer);

}  // namespace vardbro
