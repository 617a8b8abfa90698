/*
 * Holds the table of answer kinds that the fetch loop walks. Each entry pairs a slot name with a
 * getter that finds that slot in a GetMessage answer and a routine that applies it. Call apply
 * only after part has returned non-null, because apply dereferences the slot unconditionally.
 * IsQueueEmpty separately recognises the answer that reports an empty queue.
 */
#include "inbound/answer_kinds.h"

#include "inbound/attachment_receipts.h"
#include "inbound/claim_responses.h"
#include "inbound/error_messages.h"
#include "inbound/payment_answers.h"
#include "inbound/pre_assessment_responses.h"
#include "inbound/reversal_responses.h"

namespace vardbro {

namespace {

using tanden::GetMessageResponseType;

// Slot is a pointer to one of the answer's optional-style members. A present slot yields the
// address of its content, seen as the common content type, and an absent slot yields null.
template <auto Slot>
const tanden::AsyncResponseContentType* PartOf(const GetMessageResponseType& answer) {
  const auto& slot = answer.*Slot;
  return slot ? &*slot : nullptr;
}

}  // namespace

const std::vector<AnswerKind>& AnswerKinds() {
  using A = GetMessageResponseType;
  // A function-local static, so it is built once on the first call and its initialisation is
  // thread-safe. Pointers that AnswerKindNamed returns into it stay valid for the whole program.
  static const std::vector<AnswerKind> kKinds = {
      {"PaymentSpecificationResponse.v2", PartOf<&A::paymentSpecificationResponseV2>,
       [](AnswerScope& scope, const A& answer) {
         ProcessPaymentSpecificationResponseV2(scope, &*answer.paymentSpecificationResponseV2);
       }},
      {"PreAssessmentClaimResponse.v3", PartOf<&A::preAssessmentClaimResponseV3>,
       [](AnswerScope& scope, const A& answer) {
         ProcessPreAssessmentClaimResponseV3(scope, &*answer.preAssessmentClaimResponseV3);
       }},
      {"PreAssessmentClaimResponse.v4", PartOf<&A::preAssessmentClaimResponseV4>,
       [](AnswerScope& scope, const A& answer) {
         ProcessPreAssessmentClaimResponseV4(scope, &*answer.preAssessmentClaimResponseV4);
       }},
      {"ClaimResponse", PartOf<&A::claimResponse>,
       [](AnswerScope& scope, const A& answer) { ProcessClaimResponse(scope, &*answer.claimResponse); }},
      {"ReverseClaimResponse.v1", PartOf<&A::reverseClaimResponseV1>,
       [](AnswerScope& scope, const A& answer) {
         ProcessReverseClaimResponseV1(scope, &*answer.reverseClaimResponseV1);
       }},
      {"ReverseClaimResponse.v2", PartOf<&A::reverseClaimResponseV2>,
       [](AnswerScope& scope, const A& answer) {
         ProcessReverseClaimResponseV2(scope, &*answer.reverseClaimResponseV2);
       }},
      {"SubmitClaimResponse.v3", PartOf<&A::submitClaimResponseV3>,
       [](AnswerScope& scope, const A& answer) {
         AcceptSubmitClaimResponseV3(scope, &*answer.submitClaimResponseV3, true);
       }},
      {"SubmitClaimResponse.v4", PartOf<&A::submitClaimResponseV4>,
       [](AnswerScope& scope, const A& answer) {
         AcceptSubmitClaimResponseV4(scope, &*answer.submitClaimResponseV4, true);
       }},
      {"SendAttachmentResponse.v2", PartOf<&A::sendAttachmentResponseV2>,
       [](AnswerScope& scope, const A& answer) {
         ProcessSendAttachmentResponseV2(scope, answer, &*answer.sendAttachmentResponseV2);
       }},
      {"ErrorMessage", PartOf<&A::errorMessage>,
       [](AnswerScope& scope, const A& answer) { ProcessErrorMessage(scope, &*answer.errorMessage); }},
      {"PreAssessmentSTBResponse.v3", PartOf<&A::preAssessmentStbResponseV3>,
       [](AnswerScope& scope, const A& answer) {
         ProcessPreAssessmentStbResponseV3(scope, &*answer.preAssessmentStbResponseV3);
       }},
  };
  return kKinds;
}

// A linear search with exact, case-sensitive comparison; the first entry whose name matches wins,
// and a name that is not in the table gives null.
const AnswerKind* AnswerKindNamed(std::string_view slotName) {
  for (const AnswerKind& kind : AnswerKinds()) {
    if (kind.slotName == slotName) return &kind;
  }
  return nullptr;
}

bool IsQueueEmpty(const GetMessageResponseType& answer) {
  if (!answer.queueEmptyResponse) return false;
  // An empty-queue answer without its request-id still says the queue is
  // empty; asking again would only fetch the same answer.
  const std::string& requestId = answer.queueEmptyResponse->requestId;
  // Any other request-id gives false, as does an answer without a QueueEmptyResponse.
  return requestId == tanden::kNoRequestId || requestId.empty();
}

}  // namespace vardbro
