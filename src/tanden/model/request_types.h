/*
 * Declares the request types as plain structs whose static Fields() tuple gives the writer, in
 * order, each member's XML name and form. The RequestType fields come first through
 * std::tuple_cat, then each request's own fields. A plain member is always written, a
 * std::optional only when set, and a std::vector once per item; a vector named with OneOrMore
 * makes writing throw when it is empty. The claim and pre-assessment requests are templates over
 * their part types. Each numbered version derives from one instantiation, adds kTypeName and
 * inherits Fields() unchanged.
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

// The request types. Their fields follow the RequestType attributes.
namespace vardbro::tanden {

// A claim; versions 3 and 4 differ only in the types of their parts.
template <class Treatment, class AtbUsage, class StbUsage>
struct FullClaimRequest : RequestType {
  std::string externalId;
  Decimal clinicId;
  // Optional: omitted until set, and written even when set to zero, as the writer test shows.
  std::optional<Decimal> claimId;
  // Both identity numbers are optional, and nothing in this struct requires either one to be set.
  std::optional<std::string> socialSecurityNumber;
  std::optional<std::string> foreignIdentityNumber;
  std::string dentistId;
  // Required: a default-constructed Date fails to write with "not a valid date", so it must be set
  // before sending.
  Date date;
  std::optional<std::string> lateSendingReason;
  // OneOrMore in Fields(): an empty list throws, and an error inside item i names treatment[i+1]
  // in its path.
  std::vector<Treatment> treatment;
  std::optional<AtbUsage> atbUsage;
  // A plain bool, so high-cost-reset is always written, as false when untouched.
  // temporarily-disregard-subscription, by contrast, is omitted unless set.
  bool highCostReset = false;
  std::optional<StbUsage> stbUsage;
  std::optional<bool> temporarilyDisregardSubscription;

  // &FullClaimRequest:: uses the injected class name, so the member pointers refer to the current
  // instantiation. The derived version types inherit this tuple as it is.
  static constexpr auto Fields() {
    return std::tuple_cat(
        RequestType::Fields(),
        std::make_tuple(
            Element("external-id", &FullClaimRequest::externalId), Element("clinic-id", &FullClaimRequest::clinicId),
            Element("claim-id", &FullClaimRequest::claimId),
            Element("social-security-number", &FullClaimRequest::socialSecurityNumber),
            Element("foreign-identity-number", &FullClaimRequest::foreignIdentityNumber),
            Element("dentist-id", &FullClaimRequest::dentistId), Element("date", &FullClaimRequest::date),
            Element("late-sending-reason", &FullClaimRequest::lateSendingReason),
            OneOrMore("treatment", &FullClaimRequest::treatment), Element("atb-usage", &FullClaimRequest::atbUsage),
            Element("high-cost-reset", &FullClaimRequest::highCostReset),
            Element("stb-usage", &FullClaimRequest::stbUsage),
            Element("temporarily-disregard-subscription", &FullClaimRequest::temporarilyDisregardSubscription)));
  }
};

// Version 3 parts: Treatment3, ATBUsageType and StbUsage.
struct FullClaimRequest3Type : FullClaimRequest<Treatment3, ATBUsageType, StbUsage> {
  static constexpr std::string_view kTypeName = "FullClaimRequest3Type";
};

// Version 4 swaps in Treatment4, ATBUsageType2 and StbUsage2, with the same field names and order
// as version 3.
struct FullClaimRequest4Type : FullClaimRequest<Treatment4, ATBUsageType2, StbUsage2> {
  static constexpr std::string_view kTypeName = "FullClaimRequest4Type";
};

// A pre-assessment claim; versions 3 and 4 differ only in their treatments.
template <class Treatment>
struct PreAssessmentClaimRequest : RequestType {
  std::string externalId;
  Decimal clinicId;
  std::optional<std::string> socialSecurityNumber;
  std::optional<std::string> foreignIdentityNumber;
  std::string dentistId;
  // A plain string, so reason is always written, even when empty.
  std::string reason;
  std::vector<Treatment> treatment;

  // treatment is the only OneOrMore field, and it comes last, after the reason.
  static constexpr auto Fields() {
    return std::tuple_cat(
        RequestType::Fields(),
        std::make_tuple(Element("external-id", &PreAssessmentClaimRequest::externalId),
                        Element("clinic-id", &PreAssessmentClaimRequest::clinicId),
                        Element("social-security-number", &PreAssessmentClaimRequest::socialSecurityNumber),
                        Element("foreign-identity-number", &PreAssessmentClaimRequest::foreignIdentityNumber),
                        Element("dentist-id", &PreAssessmentClaimRequest::dentistId),
                        Element("reason", &PreAssessmentClaimRequest::reason),
                        OneOrMore("treatment", &PreAssessmentClaimRequest::treatment)));
  }
};

// Instantiated with Treatment5.
struct PreAssessmentClaimRequest3Type : PreAssessmentClaimRequest<Treatment5> {
  static constexpr std::string_view kTypeName = "PreAssessmentClaimRequest3Type";
};

// Instantiated with Treatment6; the field order is the same as version 3.
struct PreAssessmentClaimRequest4Type : PreAssessmentClaimRequest<Treatment6> {
  static constexpr std::string_view kTypeName = "PreAssessmentClaimRequest4Type";
};

struct PreAssessmentSTBRequest3Type : RequestType {
  std::string externalId;
  Decimal clinicId;
  std::optional<std::string> socialSecurityNumber;
  std::optional<std::string> foreignIdentityNumber;
  // A required Decimal, written last; its text is checked when written, so a value like "4,50"
  // throws "not a decimal number".
  Decimal stbCause;

  static constexpr std::string_view kTypeName = "PreAssessmentSTBRequest3Type";
  static constexpr auto Fields() {
    return std::tuple_cat(
        RequestType::Fields(),
        std::make_tuple(Element("external-id", &PreAssessmentSTBRequest3Type::externalId),
                        Element("clinic-id", &PreAssessmentSTBRequest3Type::clinicId),
                        Element("social-security-number", &PreAssessmentSTBRequest3Type::socialSecurityNumber),
                        Element("foreign-identity-number", &PreAssessmentSTBRequest3Type::foreignIdentityNumber),
                        Element("stb-cause", &PreAssessmentSTBRequest3Type::stbCause)));
  }
};

struct CheckPatientRequest3Type : RequestType {
  // With neither set, the element carries only the RequestType fields.
  std::optional<std::string> socialSecurityNumber;
  std::optional<std::string> foreignIdentityNumber;

  static constexpr std::string_view kTypeName = "CheckPatientRequest3Type";
  static constexpr auto Fields() {
    return std::tuple_cat(
        RequestType::Fields(),
        std::make_tuple(Element("social-security-number", &CheckPatientRequest3Type::socialSecurityNumber),
                        Element("foreign-identity-number", &CheckPatientRequest3Type::foreignIdentityNumber)));
  }
};

struct RegisterPatientRequestType : RequestType {
  // Unlike the other requests, the foreign identity number here is a plain string, so it is always
  // written.
  std::string foreignIdentityNumber;
  std::string country;
  std::string surname;
  std::string name;
  // Required: an unset birth date fails the write, like any default Date.
  Date birthDate;

  static constexpr std::string_view kTypeName = "RegisterPatientRequestType";
  static constexpr auto Fields() {
    return std::tuple_cat(
        RequestType::Fields(),
        std::make_tuple(Element("foreign-identity-number", &RegisterPatientRequestType::foreignIdentityNumber),
                        Element("country", &RegisterPatientRequestType::country),
                        Element("surname", &RegisterPatientRequestType::surname),
                        Element("name", &RegisterPatientRequestType::name),
                        Element("birth-date", &RegisterPatientRequestType::birthDate)));
  }
};

struct StatisticalVisitRequest3Type : RequestType {
  Decimal clinicId;
  std::optional<std::string> socialSecurityNumber;
  std::optional<std::string> foreignIdentityNumber;
  Date date;
  // Always written, as false by default.
  bool euPatient = false;
  // Value-initialized because it is required and written even when untouched.
  Gender gender{};
  Decimal cause;
  // OneOrMore: writing a visit with no treatment throws. Both teeth counts follow it.
  std::vector<Treatment2> treatment;
  Decimal teethCount;
  Decimal untreatedTeethCount;

  static constexpr std::string_view kTypeName = "StatisticalVisitRequest3Type";
  static constexpr auto Fields() {
    return std::tuple_cat(
        RequestType::Fields(),
        std::make_tuple(Element("clinic-id", &StatisticalVisitRequest3Type::clinicId),
                        Element("social-security-number", &StatisticalVisitRequest3Type::socialSecurityNumber),
                        Element("foreign-identity-number", &StatisticalVisitRequest3Type::foreignIdentityNumber),
                        Element("date", &StatisticalVisitRequest3Type::date),
                        Element("eu-patient", &StatisticalVisitRequest3Type::euPatient),
                        Element("gender", &StatisticalVisitRequest3Type::gender),
                        Element("cause", &StatisticalVisitRequest3Type::cause),
                        OneOrMore("treatment", &StatisticalVisitRequest3Type::treatment),
                        Element("teeth-count", &StatisticalVisitRequest3Type::teethCount),
                        Element("untreated-teeth-count", &StatisticalVisitRequest3Type::untreatedTeethCount)));
  }
};

struct ReverseClaimRequestType : RequestType {
  // Both ids are required, written as clinic-id then claim-id.
  Decimal clinicId;
  Decimal claimId;

  static constexpr std::string_view kTypeName = "ReverseClaimRequestType";
  static constexpr auto Fields() {
    return std::tuple_cat(RequestType::Fields(),
                          std::make_tuple(Element("clinic-id", &ReverseClaimRequestType::clinicId),
                                          Element("claim-id", &ReverseClaimRequestType::claimId)));
  }
};

struct SendAttachmentRequest2Type : RequestType {
  std::string externalId;
  Decimal clinicId;
  // transactionId, endFlag and content are all required and written in this order after clinic-id.
  Decimal transactionId;
  // Always written, as false unless set.
  bool endFlag = false;
  std::string filename;
  // Written as text through its ValueCodec, like every non-struct member.
  Base64Binary content;

  static constexpr std::string_view kTypeName = "SendAttachmentRequest2Type";
  static constexpr auto Fields() {
    return std::tuple_cat(RequestType::Fields(),
                          std::make_tuple(Element("external-id", &SendAttachmentRequest2Type::externalId),
                                          Element("clinic-id", &SendAttachmentRequest2Type::clinicId),
                                          Element("transaction-id", &SendAttachmentRequest2Type::transactionId),
                                          Element("end-flag", &SendAttachmentRequest2Type::endFlag),
                                          Element("filename", &SendAttachmentRequest2Type::filename),
                                          Element("content", &SendAttachmentRequest2Type::content)));
  }
};

struct GetMessageRequestType : RequestType {
  Decimal clinicId;
  // Optional: message-request-id is omitted unless set, leaving clinic-id as the only own field.
  std::optional<std::string> messageRequestId;

  static constexpr std::string_view kTypeName = "GetMessageRequestType";
  static constexpr auto Fields() {
    return std::tuple_cat(RequestType::Fields(),
                          std::make_tuple(Element("clinic-id", &GetMessageRequestType::clinicId),
                                          Element("message-request-id", &GetMessageRequestType::messageRequestId)));
  }
};

struct TestRoundTripRequestType : RequestType {
  // The only field this request adds to the RequestType fields.
  Decimal clinicId;

  static constexpr std::string_view kTypeName = "TestRoundTripRequestType";
  static constexpr auto Fields() {
    return std::tuple_cat(RequestType::Fields(),
                          std::make_tuple(Element("clinic-id", &TestRoundTripRequestType::clinicId)));
  }
};

struct SubscriptionDentalCareNotificationRequest3Type : RequestType {
  using Self = SubscriptionDentalCareNotificationRequest3Type;

  std::string externalId;
  std::optional<std::string> socialSecurityNumber;
  std::optional<std::string> foreignIdentityNumber;
  Decimal clinicId;
  // Each part after clinic-id is optional and written only when set, in the order of Fields().
  std::optional<SubscriptionDefinition2Type> newContract;
  std::optional<SubscriptionPayment2Type> contractPayment;
  std::optional<ATBUsageType> atbUsage;
  std::optional<Decimal> stbCause;

  static constexpr std::string_view kTypeName = "SubscriptionDentalCareNotificationRequest3Type";
  static constexpr auto Fields() {
    return std::tuple_cat(
        RequestType::Fields(),
        std::make_tuple(
            Element("external-id", &Self::externalId), Element("social-security-number", &Self::socialSecurityNumber),
            Element("foreign-identity-number", &Self::foreignIdentityNumber), Element("clinic-id", &Self::clinicId),
            Element("new-contract", &Self::newContract), Element("contract-payment", &Self::contractPayment),
            Element("atb-usage", &Self::atbUsage), Element("stb-cause", &Self::stbCause)));
  }
};

// Declared for completeness: no command sends it.
struct SubscriptionDentalCareNotificationRequest4Type : RequestType {
  using Self = SubscriptionDentalCareNotificationRequest4Type;

  std::string externalId;
  std::optional<std::string> socialSecurityNumber;
  std::optional<std::string> foreignIdentityNumber;
  Decimal clinicId;
  std::optional<SubscriptionDefinition2Type> newContract;
  // The only field this struct has that version 3 lacks; it sits between new-contract and
  // contract-payment.
  std::optional<SubscriptionDefinition4Type> modifyContract;
  std::optional<SubscriptionPayment4Type> contractPayment;
  // Version 4 uses ATBUsageType2 and SubscriptionPayment4Type, where version 3 uses ATBUsageType
  // and SubscriptionPayment2Type.
  std::optional<ATBUsageType2> atbUsage;
  std::optional<Decimal> stbCause;

  static constexpr std::string_view kTypeName = "SubscriptionDentalCareNotificationRequest4Type";
  static constexpr auto Fields() {
    return std::tuple_cat(
        RequestType::Fields(),
        std::make_tuple(
            Element("external-id", &Self::externalId), Element("social-security-number", &Self::socialSecurityNumber),
            Element("foreign-identity-number", &Self::foreignIdentityNumber), Element("clinic-id", &Self::clinicId),
            Element("new-contract", &Self::newContract), Element("modify-contract", &Self::modifyContract),
            Element("contract-payment", &Self::contractPayment), Element("atb-usage", &Self::atbUsage),
            Element("stb-cause", &Self::stbCause)));
  }
};

}  // namespace vardbro::tanden
