#pragma once

#include <string_view>
#include <vector>

#include "inbound/answer_scope.h"
#include "tanden/model/queued_answer_types.h"

// The kinds of queued answer the fetch loop hands on, in the order it
// examines an answer's slots, each with the routine that applies it.
namespace vardbro {

struct AnswerKind {
  std::string_view slotName;  // "SubmitClaimResponse.v4"
  // The part of this kind in an answer; null when the answer has none.
  const tanden::AsyncResponseContentType* (*part)(const tanden::GetMessageResponseType& answer);
  // Applies the part (it is there).
  void (*apply)(AnswerScope& scope, const tanden::GetMessageResponseType& answer);
};

// Every kind, in processing order: payment specification, pre-assessment v3
// and v4, claim answer, reversal v1 and v2, submission v3 and v4, attachment
// receipt, error message, special-dental-care pre-assessment. Subscription
// answers are not among them: nothing applies them.
const std::vector<AnswerKind>& AnswerKinds();

// The kind of that slot name; null for none.
const AnswerKind* AnswerKindNamed(std::string_view slotName);

// The answer says FK's queue for the clinic is empty: its QueueEmptyResponse
// carries the all-zero request-id (or none at all).
bool IsQueueEmpty(const tanden::GetMessageResponseType& answer);

}  // namespace vardbro
