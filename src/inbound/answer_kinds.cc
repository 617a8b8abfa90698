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

template <auto Slot>
const tanden::AsyncResponseContentType* PartOf(const GetMessageResponseType& answer) {
  const auto& slot = answer.*Slot;
  return slot ? &*slot : nullptr;
}

}  // namespace

const std::vector<AnswerKind>& AnswerKinds() {
  using A = GetMessageResponseType;
  static const std::vector<AnswerKind> kKinds = {
      {"PaymentSpecificationResponse.v2", PartOf<&A::PaymentSpecificationResponse_v2>,
       [](AnswerScope& scope, const A& answer) {
         ProcessPaymentSpecificationResponseV2(scope, &*answer.PaymentSpecificationResponse_v2);
       }},
      {"PreAssessmentClaimResponse.v3", PartOf<&A::PreAssessmentClaimResponse_v3>,
       [](AnswerScope& scope, const A& answer) {
         ProcessPreAssessmentClaimResponseV3(scope, &*answer.PreAssessmentClaimResponse_v3);
       }},
      {"PreAssessmentClaimResponse.v4", PartOf<&A::PreAssessmentClaimResponse_v4>,
       [](AnswerScope& scope, const A& answer) {
         ProcessPreAssessmentClaimResponseV4(scope, &*answer.PreAssessmentClaimResponse_v4);
       }},
      {"ClaimResponse", PartOf<&A::ClaimResponse>,
       [](AnswerScope& scope, const A& answer) { ProcessClaimResponse(scope, &*answer.ClaimResponse); }},
      {"ReverseClaimResponse.v1", PartOf<&A::ReverseClaimResponse_v1>,
       [](AnswerScope& scope, const A& answer) {
         ProcessReverseClaimResponseV1(scope, &*answer.ReverseClaimResponse_v1);
       }},
      {"ReverseClaimResponse.v2", PartOf<&A::ReverseClaimResponse_v2>,
       [](AnswerScope& scope, const A& answer) {
         ProcessReverseClaimResponseV2(scope, &*answer.ReverseClaimResponse_v2);
       }},
      {"SubmitClaimResponse.v3", PartOf<&A::SubmitClaimResponse_v3>,
       [](AnswerScope& scope, const A& answer) {
         AcceptSubmitClaimResponseV3(scope, &*answer.SubmitClaimResponse_v3, true);
       }},
      {"SubmitClaimResponse.v4", PartOf<&A::SubmitClaimResponse_v4>,
       [](AnswerScope& scope, const A& answer) {
         AcceptSubmitClaimResponseV4(scope, &*answer.SubmitClaimResponse_v4, true);
       }},
      {"SendAttachmentResponse.v2", PartOf<&A::SendAttachmentResponse_v2>,
       [](AnswerScope& scope, const A& answer) {
         ProcessSendAttachmentResponseV2(scope, answer, &*answer.SendAttachmentResponse_v2);
       }},
      {"ErrorMessage", PartOf<&A::ErrorMessage>,
       [](AnswerScope& scope, const A& answer) { ProcessErrorMessage(scope, &*answer.ErrorMessage); }},
      {"PreAssessmentSTBResponse.v3", PartOf<&A::PreAssessmentSTBResponse_v3>,
       [](AnswerScope& scope, const A& answer) {
         ProcessPreAssessmentStbResponseV3(scope, &*answer.PreAssessmentSTBResponse_v3);
       }},
  };
  return kKinds;
}

const AnswerKind* AnswerKindNamed(std::string_view slotName) {
  for (const AnswerKind& kind : AnswerKinds()) {
    if (kind.slotName == slotName) return &kind;
  }
  return nullptr;
}

bool IsQueueEmpty(const GetMessageResponseType& answer) {
  if (!answer.QueueEmptyResponse) return false;
  // An empty-queue answer without its request-id still says the queue is
  // empty; asking again would only fetch the same answer.
  const std::string& requestId = answer.QueueEmptyResponse->request_id;
  return requestId == tanden::kNoRequestId || requestId.empty();
}

}  // namespace vardbro
