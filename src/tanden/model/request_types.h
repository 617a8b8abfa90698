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
  std::string external_id;
  Decimal clinic_id;
  std::optional<Decimal> claim_id;
  std::optional<std::string> social_security_number;
  std::optional<std::string> foreign_identity_number;
  std::string dentist_id;
  Date date;
  std::optional<std::string> late_sending_reason;
  std::vector<Treatment> treatment;
  std::optional<AtbUsage> atb_usage;
  bool high_cost_reset = false;
  std::optional<StbUsage> stb_usage;
  std::optional<bool> temporarily_disregard_subscription;

  static constexpr auto Fields() {
    return std::tuple_cat(
        RequestType::Fields(),
        std::make_tuple(
            Element("external-id", &FullClaimRequest::external_id), Element("clinic-id", &FullClaimRequest::clinic_id),
            Element("claim-id", &FullClaimRequest::claim_id),
            Element("social-security-number", &FullClaimRequest::social_security_number),
            Element("foreign-identity-number", &FullClaimRequest::foreign_identity_number),
            Element("dentist-id", &FullClaimRequest::dentist_id), Element("date", &FullClaimRequest::date),
            Element("late-sending-reason", &FullClaimRequest::late_sending_reason),
            OneOrMore("treatment", &FullClaimRequest::treatment), Element("atb-usage", &FullClaimRequest::atb_usage),
            Element("high-cost-reset", &FullClaimRequest::high_cost_reset),
            Element("stb-usage", &FullClaimRequest::stb_usage),
            Element("temporarily-disregard-subscription", &FullClaimRequest::temporarily_disregard_subscription)));
  }
};

struct FullClaimRequest3Type : FullClaimRequest<treatment3, ATBUsageType, stb_usage> {
  static constexpr std::string_view kTypeName = "FullClaimRequest3Type";
};

struct FullClaimRequest4Type : FullClaimRequest<treatment4, ATBUsageType2, stb_usage2> {
  static constexpr std::string_view kTypeName = "FullClaimRequest4Type";
};

// A pre-assessment claim; versions 3 and 4 differ only in their treatments.
template <class Treatment>
struct PreAssessmentClaimRequest : RequestType {
  std::string external_id;
  Decimal clinic_id;
  std::optional<std::string> social_security_number;
  std::optional<std::string> foreign_identity_number;
  std::string dentist_id;
  std::string reason;
  std::vector<Treatment> treatment;

  static constexpr auto Fields() {
    return std::tuple_cat(
        RequestType::Fields(),
        std::make_tuple(Element("external-id", &PreAssessmentClaimRequest::external_id),
                        Element("clinic-id", &PreAssessmentClaimRequest::clinic_id),
                        Element("social-security-number", &PreAssessmentClaimRequest::social_security_number),
                        Element("foreign-identity-number", &PreAssessmentClaimRequest::foreign_identity_number),
                        Element("dentist-id", &PreAssessmentClaimRequest::dentist_id),
                        Element("reason", &PreAssessmentClaimRequest::reason),
                        OneOrMore("treatment", &PreAssessmentClaimRequest::treatment)));
  }
};

struct PreAssessmentClaimRequest3Type : PreAssessmentClaimRequest<treatment5> {
  static constexpr std::string_view kTypeName = "PreAssessmentClaimRequest3Type";
};

struct PreAssessmentClaimRequest4Type : PreAssessmentClaimRequest<treatment6> {
  static constexpr std::string_view kTypeName = "PreAssessmentClaimRequest4Type";
};

struct PreAssessmentSTBRequest3Type : RequestType {
  std::string external_id;
  Decimal clinic_id;
  std::optional<std::string> social_security_number;
  std::optional<std::string> foreign_identity_number;
  Decimal stb_cause;

  static constexpr std::string_view kTypeName = "PreAssessmentSTBRequest3Type";
  static constexpr auto Fields() {
    return std::tuple_cat(
        RequestType::Fields(),
        std::make_tuple(Element("external-id", &PreAssessmentSTBRequest3Type::external_id),
                        Element("clinic-id", &PreAssessmentSTBRequest3Type::clinic_id),
                        Element("social-security-number", &PreAssessmentSTBRequest3Type::social_security_number),
                        Element("foreign-identity-number", &PreAssessmentSTBRequest3Type::foreign_identity_number),
                        Element("stb-cause", &PreAssessmentSTBRequest3Type::stb_cause)));
  }
};

struct CheckPatientRequest3Type : RequestType {
  std::optional<std::string> social_security_number;
  std::optional<std::string> foreign_identity_number;

  static constexpr std::string_view kTypeName = "CheckPatientRequest3Type";
  static constexpr auto Fields() {
    return std::tuple_cat(
        RequestType::Fields(),
        std::make_tuple(Element("social-security-number", &CheckPatientRequest3Type::social_security_number),
                        Element("foreign-identity-number", &CheckPatientRequest3Type::foreign_identity_number)));
  }
};

struct RegisterPatientRequestType : RequestType {
  std::string foreign_identity_number;
  std::string country;
  std::string surname;
  std::string name_;
  Date birth_date;

  static constexpr std::string_view kTypeName = "RegisterPatientRequestType";
  static constexpr auto Fields() {
    return std::tuple_cat(
        RequestType::Fields(),
        std::make_tuple(Element("foreign-identity-number", &RegisterPatientRequestType::foreign_identity_number),
                        Element("country", &RegisterPatientRequestType::country),
                        Element("surname", &RegisterPatientRequestType::surname),
                        Element("name", &RegisterPatientRequestType::name_),
                        Element("birth-date", &RegisterPatientRequestType::birth_date)));
  }
};

struct StatisticalVisitRequest3Type : RequestType {
  Decimal clinic_id;
  std::optional<std::string> social_security_number;
  std::optional<std::string> foreign_identity_number;
  Date date;
  bool eu_patient = false;
  Gender gender{};
  Decimal cause;
  std::vector<treatment2> treatment;
  Decimal teeth_count;
  Decimal untreated_teeth_count;

  static constexpr std::string_view kTypeName = "StatisticalVisitRequest3Type";
  static constexpr auto Fields() {
    return std::tuple_cat(
        RequestType::Fields(),
        std::make_tuple(Element("clinic-id", &StatisticalVisitRequest3Type::clinic_id),
                        Element("social-security-number", &StatisticalVisitRequest3Type::social_security_number),
                        Element("foreign-identity-number", &StatisticalVisitRequest3Type::foreign_identity_number),
                        Element("date", &StatisticalVisitRequest3Type::date),
                        Element("eu-patient", &StatisticalVisitRequest3Type::eu_patient),
                        Element("gender", &StatisticalVisitRequest3Type::gender),
                        Element("cause", &StatisticalVisitRequest3Type::cause),
                        OneOrMore("treatment", &StatisticalVisitRequest3Type::treatment),
                        Element("teeth-count", &StatisticalVisitRequest3Type::teeth_count),
                        Element("untreated-teeth-count", &StatisticalVisitRequest3Type::untreated_teeth_count)));
  }
};

struct ReverseClaimRequestType : RequestType {
  Decimal clinic_id;
  Decimal claim_id;

  static constexpr std::string_view kTypeName = "ReverseClaimRequestType";
  static constexpr auto Fields() {
    return std::tuple_cat(RequestType::Fields(),
                          std::make_tuple(Element("clinic-id", &ReverseClaimRequestType::clinic_id),
                                          Element("claim-id", &ReverseClaimRequestType::claim_id)));
  }
};

struct SendAttachmentRequest2Type : RequestType {
  std::string external_id;
  Decimal clinic_id;
  Decimal transaction_id;
  bool end_flag = false;
  std::string filename;
  base64Binary content;

  static constexpr std::string_view kTypeName = "SendAttachmentRequest2Type";
  static constexpr auto Fields() {
    return std::tuple_cat(RequestType::Fields(),
                          std::make_tuple(Element("external-id", &SendAttachmentRequest2Type::external_id),
                                          Element("clinic-id", &SendAttachmentRequest2Type::clinic_id),
                                          Element("transaction-id", &SendAttachmentRequest2Type::transaction_id),
                                          Element("end-flag", &SendAttachmentRequest2Type::end_flag),
                                          Element("filename", &SendAttachmentRequest2Type::filename),
                                          Element("content", &SendAttachmentRequest2Type::content)));
  }
};

struct GetMessageRequestType : RequestType {
  Decimal clinic_id;
  std::optional<std::string> message_request_id;

  static constexpr std::string_view kTypeName = "GetMessageRequestType";
  static constexpr auto Fields() {
    return std::tuple_cat(RequestType::Fields(),
                          std::make_tuple(Element("clinic-id", &GetMessageRequestType::clinic_id),
                                          Element("message-request-id", &GetMessageRequestType::message_request_id)));
  }
};

struct TestRoundTripRequestType : RequestType {
  Decimal clinic_id;

  static constexpr std::string_view kTypeName = "TestRoundTripRequestType";
  static constexpr auto Fields() {
    return std::tuple_cat(RequestType::Fields(),
                          std::make_tuple(Element("clinic-id", &TestRoundTripRequestType::clinic_id)));
  }
};

struct SubscriptionDentalCareNotificationRequest3Type : RequestType {
  using Self = SubscriptionDentalCareNotificationRequest3Type;

  std::string external_id;
  std::optional<std::string> social_security_number;
  std::optional<std::string> foreign_identity_number;
  Decimal clinic_id;
  std::optional<SubscriptionDefinition2Type> new_contract;
  std::optional<SubscriptionPayment2Type> contract_payment;
  std::optional<ATBUsageType> atb_usage;
  std::optional<Decimal> stb_cause;

  static constexpr std::string_view kTypeName = "SubscriptionDentalCareNotificationRequest3Type";
  static constexpr auto Fields() {
    return std::tuple_cat(
        RequestType::Fields(),
        std::make_tuple(Element("external-id", &Self::external_id),
                        Element("social-security-number", &Self::social_security_number),
                        Element("foreign-identity-number", &Self::foreign_identity_number),
                        Element("clinic-id", &Self::clinic_id), Element("new-contract", &Self::new_contract),
                        Element("contract-payment", &Self::contract_payment), Element("atb-usage", &Self::atb_usage),
                        Element("stb-cause", &Self::stb_cause)));
  }
};

// Declared for completeness: no command sends it.
struct SubscriptionDentalCareNotificationRequest4Type : RequestType {
  using Self = SubscriptionDentalCareNotificationRequest4Type;

  std::string external_id;
  std::optional<std::string> social_security_number;
  std::optional<std::string> foreign_identity_number;
  Decimal clinic_id;
  std::optional<SubscriptionDefinition2Type> new_contract;
  std::optional<SubscriptionDefinition4Type> modify_contract;
  std::optional<SubscriptionPayment4Type> contract_payment;
  std::optional<ATBUsageType2> atb_usage;
  std::optional<Decimal> stb_cause;

  static constexpr std::string_view kTypeName = "SubscriptionDentalCareNotificationRequest4Type";
  static constexpr auto Fields() {
    return std::tuple_cat(
        RequestType::Fields(),
        std::make_tuple(Element("external-id", &Self::external_id),
                        Element("social-security-number", &Self::social_security_number),
                        Element("foreign-identity-number", &Self::foreign_identity_number),
                        Element("clinic-id", &Self::clinic_id), Element("new-contract", &Self::new_contract),
                        Element("modify-contract", &Self::modify_contract),
                        Element("contract-payment", &Self::contract_payment), Element("atb-usage", &Self::atb_usage),
                        Element("stb-cause", &Self::stb_cause)));
  }
};

}  // namespace vardbro::tanden
