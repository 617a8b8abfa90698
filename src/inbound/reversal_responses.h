#pragma once

#include "inbound/answer_scope.h"
#include "tanden/model/queued_answer_types.h"

namespace vardbro {

// FK's answer to a claim reversal (v1 and v2 alike; a v2 answer's
// commentary is not stored): the basket whose reversal journal row
// (REV_FKLOPNR) the answer belongs to gets the answer date, FK's status
// letter and correction case id, its cancelling voucher is marked, and the
// journal row gets "OK:" and 2006 — in the transaction that settles the kept
// answer.
void ProcessReverseClaimResponseV1(AnswerScope& scope, const tanden::ReverseClaimResponseType* answer);
void ProcessReverseClaimResponseV2(AnswerScope& scope, const tanden::ReverseClaimResponse2Type* answer);

}  // namespace vardbro
