/*
 * Declares the answer types a GetMessage call can return, and the GetMessageResponseType that
 * holds one of them per slot. Each answer derives, directly or through another struct, from
 * AsyncResponseContentType. Those that add fields build Fields() by appending their own to the
 * base's with std::tuple_cat, so the base fields come first and the tuple order is the element
 * order. Element on a std::optional writes the field only when it is set, and on a std::vector
 * once per item. OneOrMore also makes an empty vector a write error. The paired version 3 and 4
 * types share one fields struct and differ only in kTypeName.
 */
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

// All three added fields are plain or vector members, so claim-id and claim-amount are always
// written after the base fields.
struct ClaimResponseType : AsyncResponseContentType {
  Decimal claimId;
  Decimal claimAmount;
  // Declared with Element rather than OneOrMore, so an empty list writes no failed-reimbursement
  // element and raises no error.
  std::vector<ReimbursementType> failedReimbursement;

  static constexpr std::string_view kTypeName = "ClaimResponseType";
  static constexpr auto Fields() {
    return std::tuple_cat(AsyncResponseContentType::Fields(),
                          std::make_tuple(Element("claim-id", &ClaimResponseType::claimId),
                                          Element("claim-amount", &ClaimResponseType::claimAmount),
                                          Element("failed-reimbursement", &ClaimResponseType::failedReimbursement)));
  }
};

struct ErrorMessageType : AsyncResponseContentType {
  // Declared OneOrMore in Fields(), so writing an ErrorMessageType with an empty list throws "at
  // least one is required", naming the error field.
  std::vector<ErrorType> error;

  static constexpr std::string_view kTypeName = "ErrorMessageType";
  static constexpr auto Fields() {
    return std::tuple_cat(AsyncResponseContentType::Fields(),
                          std::make_tuple(OneOrMore("error", &ErrorMessageType::error)));
  }
};

// Nothing is queued; its request-id is the all-zero GUID.
struct QueueEmptyResponseType : AsyncResponseContentType {
  // There is no Fields() here, so name lookup finds AsyncResponseContentType::Fields() and the
  // element carries exactly the base fields.
  static constexpr std::string_view kTypeName = "QueueEmptyResponseType";
};

// Like QueueEmptyResponseType, this adds only a kTypeName and inherits the base's Fields().
struct TestRoundTripResponseType : AsyncResponseContentType {
  static constexpr std::string_view kTypeName = "TestRoundTripResponseType";
};

// This also adds only a kTypeName; its content is the base fields alone.
struct SendAttachmentResponse2Type : AsyncResponseContentType {
  static constexpr std::string_view kTypeName = "SendAttachmentResponse2Type";
};

struct PaymentSpecificationResponse2Type : AsyncResponseContentType {
  Decimal clinicId;
  std::string paymentId;
  Decimal totalAmount;
  // A required Date: one left default-constructed fails to write as "not a valid date", as the
  // writer test shows for a claim's date.
  Date issueDate;
  std::vector<tanden::ReimbursedClaim> reimbursedClaim;

  static constexpr std::string_view kTypeName = "PaymentSpecificationResponse2Type";
  static constexpr auto Fields() {
    // reimbursed-claim is OneOrMore, so at least one item must be present when writing. The other
    // four are required single elements, written in the listed order.
    return std::tuple_cat(
        AsyncResponseContentType::Fields(),
        std::make_tuple(Element("clinic-id", &PaymentSpecificationResponse2Type::clinicId),
                        Element("payment-id", &PaymentSpecificationResponse2Type::paymentId),
                        Element("total-amount", &PaymentSpecificationResponse2Type::totalAmount),
                        Element("issue-date", &PaymentSpecificationResponse2Type::issueDate),
                        OneOrMore("reimbursed-claim", &PaymentSpecificationResponse2Type::reimbursedClaim)));
  }
};

struct ReverseClaimResponseType : AsyncResponseContentType {
  // Value-initialized so an unset status holds zero rather than an indeterminate value; whether
  // zero is a valid status is up to the enumeration's codec.
  ReverseClaimStatusType status{};
  // Optional: correction-case-id is omitted unless set, and a set value is written whatever it is.
  std::optional<Decimal> correctionCaseId;

  static constexpr std::string_view kTypeName = "ReverseClaimResponseType";
  static constexpr auto Fields() {
    return std::tuple_cat(AsyncResponseContentType::Fields(),
                          std::make_tuple(Element("status", &ReverseClaimResponseType::status),
                                          Element("correction-case-id", &ReverseClaimResponseType::correctionCaseId)));
  }
};

// The v1 answer with FK's comments.
struct ReverseClaimResponse2Type : ReverseClaimResponseType {
  // Zero or more comments, appended after correction-case-id because Fields() extends
  // ReverseClaimResponseType::Fields().
  std::vector<CommentaryType> commentary;

  static constexpr std::string_view kTypeName = "ReverseClaimResponse2Type";
  static constexpr auto Fields() {
    // Calling the parent's Fields() keeps status and correction-case-id in the same positions as
    // in the version 1 answer.
    return std::tuple_cat(ReverseClaimResponseType::Fields(),
                          std::make_tuple(Element("commentary", &ReverseClaimResponse2Type::commentary)));
  }
};

// The fields PreAssessmentClaimResponse3Type and PreAssessmentClaimResponse4Type share.
struct PreAssessmentClaimResponseFields : AsyncResponseContentType {
  using Self = PreAssessmentClaimResponseFields;

  // Self names this base struct, so the member pointers belong to it. The pointers still apply to
  // the derived version 3 and 4 objects through derived-to-base conversion when the writer
  // evaluates object.*field.member.
  std::optional<Decimal> claimId;
  // Required and written even when untouched, so it starts value-initialized.
  ClaimStatusType claimStatus{};
  std::vector<PAClaimItemResultType> itemResult;
  std::optional<Decimal> obsoleteClaimId;
  std::vector<CommentaryType> commentary;

  // Both derived types inherit this Fields() unchanged, so their elements match item for item.
  static constexpr auto Fields() {
    return std::tuple_cat(
        AsyncResponseContentType::Fields(),
        std::make_tuple(Element("claim-id", &Self::claimId), Element("claim-status", &Self::claimStatus),
                        Element("item-result", &Self::itemResult), Element("obsolete-claim-id", &Self::obsoleteClaimId),
                        Element("commentary", &Self::commentary)));
  }
};

// Only the type name differs from PreAssessmentClaimResponse4Type.
struct PreAssessmentClaimResponse3Type : PreAssessmentClaimResponseFields {
  static constexpr std::string_view kTypeName = "PreAssessmentClaimResponse3Type";
};

// Only the type name differs from PreAssessmentClaimResponse3Type.
struct PreAssessmentClaimResponse4Type : PreAssessmentClaimResponseFields {
  static constexpr std::string_view kTypeName = "PreAssessmentClaimResponse4Type";
};

struct PreAssessmentSTBResponse3Type : AsyncResponseContentType {
  using Self = PreAssessmentSTBResponse3Type;

  // The id is optional, while pa-stb-status is required and always written.
  std::optional<Decimal> paStbId;
  PASTBStatusType paStbStatus{};
  // Both validity dates are optional; each is converted, and so checked, only when set.
  std::optional<Date> validFrom;
  std::optional<Date> validTo;
  std::vector<CommentaryType> commentary;

  static constexpr std::string_view kTypeName = "PreAssessmentSTBResponse3Type";
  static constexpr auto Fields() {
    return std::tuple_cat(
        AsyncResponseContentType::Fields(),
        std::make_tuple(Element("pa-stb-id", &Self::paStbId), Element("pa-stb-status", &Self::paStbStatus),
                        Element("valid-from", &Self::validFrom), Element("valid-to", &Self::validTo),
                        Element("commentary", &Self::commentary)));
  }
};

// The fields SubmitClaimResponse3Type and SubmitClaimResponse4Type share.
struct SubmitClaimResponseFields : AsyncResponseContentType {
  using Self = SubmitClaimResponseFields;

  // claim-id and claim-amount are optional, and claim-status is required; item results and
  // comments may be empty.
  std::optional<Decimal> claimId;
  ClaimStatusType claimStatus{};
  std::optional<Decimal> claimAmount;
  std::vector<ClaimItemResultType> itemResult;
  std::vector<CommentaryType> commentary;

  static constexpr auto Fields() {
    return std::tuple_cat(
        AsyncResponseContentType::Fields(),
        std::make_tuple(Element("claim-id", &Self::claimId), Element("claim-status", &Self::claimStatus),
                        Element("claim-amount", &Self::claimAmount), Element("item-result", &Self::itemResult),
                        Element("commentary", &Self::commentary)));
  }
};

// Only the type name differs from SubmitClaimResponse4Type.
struct SubmitClaimResponse3Type : SubmitClaimResponseFields {
  static constexpr std::string_view kTypeName = "SubmitClaimResponse3Type";
};

// Only the type name differs from SubmitClaimResponse3Type.
struct SubmitClaimResponse4Type : SubmitClaimResponseFields {
  static constexpr std::string_view kTypeName = "SubmitClaimResponse4Type";
};

// The fields of both subscription answers; no command processes them.
struct SubscriptionDentalCareNotificationResponseFields : AsyncResponseContentType {
  using Self = SubscriptionDentalCareNotificationResponseFields;

  // contract-id is the one required field this struct adds, always written right after the base
  // fields.
  Decimal contractId;
  std::optional<Decimal> totalReimbursementAmount;
  std::optional<Decimal> rfrId;
  // An optional enumeration: unset writes nothing, while a set value outside the enumeration fails
  // to write as in the writer test.
  std::optional<RfrStatus> rfrStatus;
  std::vector<CommentaryType> commentary;

  static constexpr auto Fields() {
    return std::tuple_cat(AsyncResponseContentType::Fields(),
                          std::make_tuple(Element("contract-id", &Self::contractId),
                                          Element("total-reimbursement-amount", &Self::totalReimbursementAmount),
                                          Element("rfr-id", &Self::rfrId), Element("rfr-status", &Self::rfrStatus),
                                          Element("commentary", &Self::commentary)));
  }
};

// Only the type name differs from the version 4 answer.
struct SubscriptionDentalCareNotificationResponse3Type : SubscriptionDentalCareNotificationResponseFields {
  static constexpr std::string_view kTypeName = "SubscriptionDentalCareNotificationResponse3Type";
};

// Only the type name differs from the version 3 answer.
struct SubscriptionDentalCareNotificationResponse4Type : SubscriptionDentalCareNotificationResponseFields {
  static constexpr std::string_view kTypeName = "SubscriptionDentalCareNotificationResponse4Type";
};

// One GetMessage answer: the queued answer in the slot of its kind, or
// QueueEmptyResponse when nothing is queued. Slots the model does not know
// are skipped when reading.
struct GetMessageResponseType : ResponseType {
  using Self = GetMessageResponseType;

  // Every slot is optional, and the writer emits each one that is set, in the order of Fields().
  // Nothing in this struct limits how many are set.
  std::optional<ClaimResponseType> claimResponse;
  std::optional<ErrorMessageType> errorMessage;
  std::optional<QueueEmptyResponseType> queueEmptyResponse;
  std::optional<TestRoundTripResponseType> testRoundTripResponse;
  std::optional<PaymentSpecificationResponse2Type> paymentSpecificationResponseV2;
  // The version 1 slot holds the base ReverseClaimResponseType, and the version 2 slot holds the
  // derived type that adds commentary.
  std::optional<ReverseClaimResponseType> reverseClaimResponseV1;
  std::optional<SendAttachmentResponse2Type> sendAttachmentResponseV2;
  std::optional<PreAssessmentClaimResponse3Type> preAssessmentClaimResponseV3;
  std::optional<PreAssessmentSTBResponse3Type> preAssessmentStbResponseV3;
  std::optional<SubmitClaimResponse3Type> submitClaimResponseV3;
  std::optional<SubscriptionDentalCareNotificationResponse3Type> subscriptionDentalCareNotificationResponseV3;
  std::optional<ReverseClaimResponse2Type> reverseClaimResponseV2;
  std::optional<SubscriptionDentalCareNotificationResponse4Type> subscriptionDentalCareNotificationResponseV4;
  std::optional<SubmitClaimResponse4Type> submitClaimResponseV4;
  std::optional<PreAssessmentClaimResponse4Type> preAssessmentClaimResponseV4;

  static constexpr std::string_view kTypeName = "GetMessageResponseType";
  static constexpr auto Fields() {
    // The string in each Element is the element name for that slot. The names carry their version
    // suffix, so the same C++ type name can map to differently named slots.
    return std::tuple_cat(
        ResponseType::Fields(),
        std::make_tuple(Element("ClaimResponse", &Self::claimResponse), Element("ErrorMessage", &Self::errorMessage),
                        Element("QueueEmptyResponse", &Self::queueEmptyResponse),
                        Element("TestRoundTripResponse", &Self::testRoundTripResponse),
                        Element("PaymentSpecificationResponse.v2", &Self::paymentSpecificationResponseV2),
                        Element("ReverseClaimResponse.v1", &Self::reverseClaimResponseV1),
                        Element("SendAttachmentResponse.v2", &Self::sendAttachmentResponseV2),
                        Element("PreAssessmentClaimResponse.v3", &Self::preAssessmentClaimResponseV3),
                        Element("PreAssessmentSTBResponse.v3", &Self::preAssessmentStbResponseV3),
                        Element("SubmitClaimResponse.v3", &Self::submitClaimResponseV3),
                        Element("SubscriptionDentalCareNotificationResponse.v3",
                                &Self::subscriptionDentalCareNotificationResponseV3),
                        Element("ReverseClaimResponse.v2", &Self::reverseClaimResponseV2),
                        Element("SubscriptionDentalCareNotificationResponse.v4",
                                &Self::subscriptionDentalCareNotificationResponseV4),
                        Element("SubmitClaimResponse.v4", &Self::submitClaimResponseV4),
                        Element("PreAssessmentClaimResponse.v4", &Self::preAssessmentClaimResponseV4)));
  }
};

}  // namespace vardbro::tanden
