#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "tanden/model/base_types.h"
#include "tanden/model/enumerations.h"
#include "tanden/model/field.h"
#include "tanden/model/shared_types.h"
#include "tanden/model/values.h"

// The answers FK queues and GetMessage delivers, one per call, each in the
// slot of its kind.
namespace vardbro::tanden {

struct ClaimResponseType : AsyncResponseContentType {
  Decimal claim_id;
  Decimal claim_amount;
  std::vector<ReimbursementType> failed_reimbursement;

  static constexpr std::string_view kTypeName = "ClaimResponseType";
  static constexpr auto Fields() {
    return std::tuple_cat(AsyncResponseContentType::Fields(),
                          std::make_tuple(Element("claim-id", &ClaimResponseType::claim_id),
                                          Element("claim-amount", &ClaimResponseType::claim_amount),
                                          Element("failed-reimbursement", &ClaimResponseType::failed_reimbursement)));
  }
};

struct ErrorMessageType : AsyncResponseContentType {
  std::vector<ErrorType> error;

  static constexpr std::string_view kTypeName = "ErrorMessageType";
  static constexpr auto Fields() {
    return std::tuple_cat(AsyncResponseContentType::Fields(),
                          std::make_tuple(OneOrMore("error", &ErrorMessageType::error)));
  }
};

// Nothing is queued; its request-id is the all-zero GUID.
struct QueueEmptyResponseType : AsyncResponseContentType {
  static constexpr std::string_view kTypeName = "QueueEmptyResponseType";
};

struct TestRoundTripResponseType : AsyncResponseContentType {
  static constexpr std::string_view kTypeName = "TestRoundTripResponseType";
};

struct SendAttachmentResponse2Type : AsyncResponseContentType {
  static constexpr std::string_view kTypeName = "SendAttachmentResponse2Type";
};

struct PaymentSpecificationResponse2Type : AsyncResponseContentType {
  Decimal clinic_id;
  std::string payment_id;
  Decimal total_amount;
  Date issue_date;
  std::vector<tanden::reimbursed_claim> reimbursed_claim;

  static constexpr std::string_view kTypeName = "PaymentSpecificationResponse2Type";
  static constexpr auto Fields() {
    return std::tuple_cat(
        AsyncResponseContentType::Fields(),
        std::make_tuple(Element("clinic-id", &PaymentSpecificationResponse2Type::clinic_id),
                        Element("payment-id", &PaymentSpecificationResponse2Type::payment_id),
                        Element("total-amount", &PaymentSpecificationResponse2Type::total_amount),
                        Element("issue-date", &PaymentSpecificationResponse2Type::issue_date),
                        OneOrMore("reimbursed-claim", &PaymentSpecificationResponse2Type::reimbursed_claim)));
  }
};

struct ReverseClaimResponseType : AsyncResponseContentType {
  ReverseClaimStatusType status{};
  std::optional<Decimal> correction_case_id;

  static constexpr std::string_view kTypeName = "ReverseClaimResponseType";
  static constexpr auto Fields() {
    return std::tuple_cat(
        AsyncResponseContentType::Fields(),
        std::make_tuple(Element("status", &ReverseClaimResponseType::status),
                        Element("correction-case-id", &ReverseClaimResponseType::correction_case_id)));
  }
};

// The v1 answer with FK's comments.
struct ReverseClaimResponse2Type : ReverseClaimResponseType {
  std::vector<CommentaryType> commentary;

  static constexpr std::string_view kTypeName = "ReverseClaimResponse2Type";
  static constexpr auto Fields() {
    return std::tuple_cat(ReverseClaimResponseType::Fields(),
                          std::make_tuple(Element("commentary", &ReverseClaimResponse2Type::commentary)));
  }
};

// The fields PreAssessmentClaimResponse3Type and PreAssessmentClaimResponse4Type share.
struct PreAssessmentClaimResponseFields : AsyncResponseContentType {
  using Self = PreAssessmentClaimResponseFields;

  std::optional<Decimal> claim_id;
  ClaimStatusType claim_status{};
  std::vector<PAClaimItemResultType> item_result;
  std::optional<Decimal> obsolete_claim_id;
  std::vector<CommentaryType> commentary;

  static constexpr auto Fields() {
    return std::tuple_cat(
        AsyncResponseContentType::Fields(),
        std::make_tuple(Element("claim-id", &Self::claim_id), Element("claim-status", &Self::claim_status),
                        Element("item-result", &Self::item_result),
                        Element("obsolete-claim-id", &Self::obsolete_claim_id),
                        Element("commentary", &Self::commentary)));
  }
};

struct PreAssessmentClaimResponse3Type : PreAssessmentClaimResponseFields {
  static constexpr std::string_view kTypeName = "PreAssessmentClaimResponse3Type";
};

struct PreAssessmentClaimResponse4Type : PreAssessmentClaimResponseFields {
  static constexpr std::string_view kTypeName = "PreAssessmentClaimResponse4Type";
};

struct PreAssessmentSTBResponse3Type : AsyncResponseContentType {
  using Self = PreAssessmentSTBResponse3Type;

  std::optional<Decimal> pa_stb_id;
  PASTBStatusType pa_stb_status{};
  std::optional<Date> valid_from;
  std::optional<Date> valid_to;
  std::vector<CommentaryType> commentary;

  static constexpr std::string_view kTypeName = "PreAssessmentSTBResponse3Type";
  static constexpr auto Fields() {
    return std::tuple_cat(
        AsyncResponseContentType::Fields(),
        std::make_tuple(Element("pa-stb-id", &Self::pa_stb_id), Element("pa-stb-status", &Self::pa_stb_status),
                        Element("valid-from", &Self::valid_from), Element("valid-to", &Self::valid_to),
                        Element("commentary", &Self::commentary)));
  }
};

// The fields SubmitClaimResponse3Type and SubmitClaimResponse4Type share.
struct SubmitClaimResponseFields : AsyncResponseContentType {
  using Self = SubmitClaimResponseFields;

  std::optional<Decimal> claim_id;
  ClaimStatusType claim_status{};
  std::optional<Decimal> claim_amount;
  std::vector<ClaimItemResultType> item_result;
  std::vector<CommentaryType> commentary;

  static constexpr auto Fields() {
    return std::tuple_cat(
        AsyncResponseContentType::Fields(),
        std::make_tuple(Element("claim-id", &Self::claim_id), Element("claim-status", &Self::claim_status),
                        Element("claim-amount", &Self::claim_amount), Element("item-result", &Self::item_result),
                        Element("commentary", &Self::commentary)));
  }
};

struct SubmitClaimResponse3Type : SubmitClaimResponseFields {
  static constexpr std::string_view kTypeName = "SubmitClaimResponse3Type";
};

struct SubmitClaimResponse4Type : SubmitClaimResponseFields {
  static constexpr std::string_view kTypeName = "SubmitClaimResponse4Type";
};

// The fields of both subscription answers; no command processes them.
struct SubscriptionDentalCareNotificationResponseFields : AsyncResponseContentType {
  using Self = SubscriptionDentalCareNotificationResponseFields;

  Decimal contract_id;
  std::optional<Decimal> total_reimbursement_amount;
  std::optional<Decimal> rfr_id;
  std::optional<RfrStatus> rfr_status;
  std::vector<CommentaryType> commentary;

  static constexpr auto Fields() {
    return std::tuple_cat(AsyncResponseContentType::Fields(),
                          std::make_tuple(Element("contract-id", &Self::contract_id),
                                          Element("total-reimbursement-amount", &Self::total_reimbursement_amount),
                                          Element("rfr-id", &Self::rfr_id), Element("rfr-status", &Self::rfr_status),
                                          Element("commentary", &Self::commentary)));
  }
};

struct SubscriptionDentalCareNotificationResponse3Type : SubscriptionDentalCareNotificationResponseFields {
  static constexpr std::string_view kTypeName = "SubscriptionDentalCareNotificationResponse3Type";
};

struct SubscriptionDentalCareNotificationResponse4Type : SubscriptionDentalCareNotificationResponseFields {
  static constexpr std::string_view kTypeName = "SubscriptionDentalCareNotificationResponse4Type";
};

// One GetMessage answer: the queued answer in the slot of its kind, or
// QueueEmptyResponse when nothing is queued. Slots the model does not know
// are skipped when reading.
struct GetMessageResponseType : ResponseType {
  using Self = GetMessageResponseType;

  std::optional<ClaimResponseType> ClaimResponse;
  std::optional<ErrorMessageType> ErrorMessage;
  std::optional<QueueEmptyResponseType> QueueEmptyResponse;
  std::optional<TestRoundTripResponseType> TestRoundTripResponse;
  std::optional<PaymentSpecificationResponse2Type> PaymentSpecificationResponse_v2;
  std::optional<ReverseClaimResponseType> ReverseClaimResponse_v1;
  std::optional<SendAttachmentResponse2Type> SendAttachmentResponse_v2;
  std::optional<PreAssessmentClaimResponse3Type> PreAssessmentClaimResponse_v3;
  std::optional<PreAssessmentSTBResponse3Type> PreAssessmentSTBResponse_v3;
  std::optional<SubmitClaimResponse3Type> SubmitClaimResponse_v3;
  std::optional<SubscriptionDentalCareNotificationResponse3Type> SubscriptionDentalCareNotificationResponse_v3;
  std::optional<ReverseClaimResponse2Type> ReverseClaimResponse_v2;
  std::optional<SubscriptionDentalCareNotificationResponse4Type> SubscriptionDentalCareNotificationResponse_v4;
  std::optional<SubmitClaimResponse4Type> SubmitClaimResponse_v4;
  std::optional<PreAssessmentClaimResponse4Type> PreAssessmentClaimResponse_v4;

  static constexpr std::string_view kTypeName = "GetMessageResponseType";
  static constexpr auto Fields() {
    return std::tuple_cat(
        ResponseType::Fields(),
        std::make_tuple(Element("ClaimResponse", &Self::ClaimResponse), Element("ErrorMessage", &Self::ErrorMessage),
                        Element("QueueEmptyResponse", &Self::QueueEmptyResponse),
                        Element("TestRoundTripResponse", &Self::TestRoundTripResponse),
                        Element("PaymentSpecificationResponse.v2", &Self::PaymentSpecificationResponse_v2),
                        Element("ReverseClaimResponse.v1", &Self::ReverseClaimResponse_v1),
                        Element("SendAttachmentResponse.v2", &Self::SendAttachmentResponse_v2),
                        Element("PreAssessmentClaimResponse.v3", &Self::PreAssessmentClaimResponse_v3),
                        Element("PreAssessmentSTBResponse.v3", &Self::PreAssessmentSTBResponse_v3),
                        Element("SubmitClaimResponse.v3", &Self::SubmitClaimResponse_v3),
                        Element("SubscriptionDentalCareNotificationResponse.v3",
                                &Self::SubscriptionDentalCareNotificationResponse_v3),
                        Element("ReverseClaimResponse.v2", &Self::ReverseClaimResponse_v2),
                        Element("SubscriptionDentalCareNotificationResponse.v4",
                                &Self::SubscriptionDentalCareNotificationResponse_v4),
                        Element("SubmitClaimResponse.v4", &Self::SubmitClaimResponse_v4),
                        Element("PreAssessmentClaimResponse.v4", &Self::PreAssessmentClaimResponse_v4)));
  }
};

}  // namespace vardbro::tanden
