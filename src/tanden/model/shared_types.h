#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "tanden/model/enumerations.h"
#include "tanden/model/field.h"
#include "tanden/model/values.h"

// The building blocks that requests and answers are made of. Several lowercase
// names (treatment3, stb_usage, …) are anonymous element types that take the
// name of their field; treatment2 … treatment6 are all written as "treatment".
namespace vardbro::tanden {

struct ErrorType {
  std::string error_code;
  std::string error_text;
  std::optional<std::string> error_details;

  static constexpr std::string_view kTypeName = "ErrorType";
  static constexpr auto Fields() {
    return std::make_tuple(Element("error-code", &ErrorType::error_code), Element("error-text", &ErrorType::error_text),
                           Element("error-details", &ErrorType::error_details));
  }
};

struct CommentaryType {
  std::string id;
  std::string code;
  std::string commentary;

  static constexpr std::string_view kTypeName = "CommentaryType";
  static constexpr auto Fields() {
    return std::make_tuple(Attribute("id", &CommentaryType::id), Element("code", &CommentaryType::code),
                           Element("commentary", &CommentaryType::commentary));
  }
};

struct ReimbursementType {
  std::string item_id;
  std::optional<std::string> reimbursement_comment;

  static constexpr std::string_view kTypeName = "ReimbursementType";
  static constexpr auto Fields() {
    return std::make_tuple(Attribute("item-id", &ReimbursementType::item_id),
                           Element("reimbursement-comment", &ReimbursementType::reimbursement_comment));
  }
};

// The result of one claim line; the item results differ in their status
// enumeration.
template <class Status>
struct ItemResult {
  std::string item_id;
  Status status{};
  std::optional<std::string> reimbursement_comment;

  static constexpr auto Fields() {
    return std::make_tuple(Attribute("item-id", &ItemResult::item_id), Element("status", &ItemResult::status),
                           Element("reimbursement-comment", &ItemResult::reimbursement_comment));
  }
};

struct ClaimItemResultType : ItemResult<ClaimItemStatusType> {
  static constexpr std::string_view kTypeName = "ClaimItemResultType";
};

struct ValidateClaimItemResultType : ItemResult<ValidateClaimItemStatusType> {
  static constexpr std::string_view kTypeName = "ValidateClaimItemResultType";
};

struct PAClaimItemResultType : ItemResult<PAClaimItemStatusType> {
  std::optional<std::string> diagnosis;
  std::optional<std::string> treatment;
  std::optional<std::string> tooth;
  std::optional<std::string> position;

  static constexpr std::string_view kTypeName = "PAClaimItemResultType";
  static constexpr auto Fields() {
    return std::tuple_cat(ItemResult::Fields(), std::make_tuple(Element("diagnosis", &PAClaimItemResultType::diagnosis),
                                                                Element("treatment", &PAClaimItemResultType::treatment),
                                                                Element("tooth", &PAClaimItemResultType::tooth),
                                                                Element("position", &PAClaimItemResultType::position)));
  }
};

// Up to two alternate treatments, both written as "alternate-treatment".
struct TreatmentCombination2Type {
  std::string item_id;
  std::string diagnosis;
  std::string treatment;
  std::optional<std::string> alternate_treatment;
  std::optional<std::string> alternate_treatment_;

  static constexpr std::string_view kTypeName = "TreatmentCombination2Type";
  static constexpr auto Fields() {
    return std::make_tuple(Attribute("item-id", &TreatmentCombination2Type::item_id),
                           Element("diagnosis", &TreatmentCombination2Type::diagnosis),
                           Element("treatment", &TreatmentCombination2Type::treatment),
                           Element("alternate-treatment", &TreatmentCombination2Type::alternate_treatment),
                           Element("alternate-treatment", &TreatmentCombination2Type::alternate_treatment_));
  }
};

// One alternate treatment, written "alternate_treatment" with an underscore.
struct TreatmentCombination4Type {
  std::string item_id;
  std::string diagnosis;
  std::string treatment;
  std::optional<std::string> alternate_treatment;

  static constexpr std::string_view kTypeName = "TreatmentCombination4Type";
  static constexpr auto Fields() {
    return std::make_tuple(Attribute("item-id", &TreatmentCombination4Type::item_id),
                           Element("diagnosis", &TreatmentCombination4Type::diagnosis),
                           Element("treatment", &TreatmentCombination4Type::treatment),
                           Element("alternate_treatment", &TreatmentCombination4Type::alternate_treatment));
  }
};

// A treatment combination placed on a tooth, with its price.
template <class Combination>
struct PricedTreatment : Combination {
  std::string tooth;
  std::string position;
  Decimal price;

  static constexpr auto Fields() {
    return std::tuple_cat(Combination::Fields(), std::make_tuple(Element("tooth", &PricedTreatment::tooth),
                                                                 Element("position", &PricedTreatment::position),
                                                                 Element("price", &PricedTreatment::price)));
  }
};

// A priced treatment that may come from a referral.
template <class Combination>
struct ReferableTreatment : PricedTreatment<Combination> {
  std::optional<bool> referral;

  static constexpr auto Fields() {
    return std::tuple_cat(PricedTreatment<Combination>::Fields(),
                          std::make_tuple(Element("referral", &ReferableTreatment::referral)));
  }
};

struct treatment3 : ReferableTreatment<TreatmentCombination2Type> {
  static constexpr std::string_view kTypeName = "treatment3";
};

struct treatment4 : ReferableTreatment<TreatmentCombination4Type> {
  static constexpr std::string_view kTypeName = "treatment4";
};

struct treatment5 : PricedTreatment<TreatmentCombination2Type> {
  static constexpr std::string_view kTypeName = "treatment5";
};

struct treatment6 : PricedTreatment<TreatmentCombination4Type> {
  static constexpr std::string_view kTypeName = "treatment6";
};

struct StatisticalVisitTreatmentType {
  std::string item_id;
  std::string diagnosis;
  std::string treatment;
  std::string tooth;
  std::string position;

  static constexpr std::string_view kTypeName = "StatisticalVisitTreatmentType";
  static constexpr auto Fields() {
    return std::make_tuple(Attribute("item-id", &StatisticalVisitTreatmentType::item_id),
                           Element("diagnosis", &StatisticalVisitTreatmentType::diagnosis),
                           Element("treatment", &StatisticalVisitTreatmentType::treatment),
                           Element("tooth", &StatisticalVisitTreatmentType::tooth),
                           Element("position", &StatisticalVisitTreatmentType::position));
  }
};

struct treatment2 : StatisticalVisitTreatmentType {
  static constexpr std::string_view kTypeName = "treatment2";
};

struct ATBType {
  Decimal amount;
  Date start_date;
  Date end_date;
  bool used = false;

  static constexpr std::string_view kTypeName = "ATBType";
  static constexpr auto Fields() {
    return std::make_tuple(Element("amount", &ATBType::amount), Element("start-date", &ATBType::start_date),
                           Element("end-date", &ATBType::end_date), Element("used", &ATBType::used));
  }
};

struct ATBUsageType {
  Decimal atb_usage_count;
  Decimal teeth_count;
  Decimal untreated_teeth_count;

  static constexpr std::string_view kTypeName = "ATBUsageType";
  static constexpr auto Fields() {
    return std::make_tuple(Element("atb-usage-count", &ATBUsageType::atb_usage_count),
                           Element("teeth-count", &ATBUsageType::teeth_count),
                           Element("untreated-teeth-count", &ATBUsageType::untreated_teeth_count));
  }
};

struct ATBUsageType2 {
  Decimal atb_number;
  Decimal teeth_count;
  Decimal untreated_teeth_count;

  static constexpr std::string_view kTypeName = "ATBUsageType2";
  static constexpr auto Fields() {
    return std::make_tuple(Element("atb-number", &ATBUsageType2::atb_number),
                           Element("teeth-count", &ATBUsageType2::teeth_count),
                           Element("untreated-teeth-count", &ATBUsageType2::untreated_teeth_count));
  }
};

// The fields stb_usage and stb_usage2 share.
struct StbUsageFields {
  Decimal stb_cause;
  Decimal stb_amount_claimed;

  static constexpr auto Fields() {
    return std::make_tuple(Element("stb-cause", &StbUsageFields::stb_cause),
                           Element("stb-amount-claimed", &StbUsageFields::stb_amount_claimed));
  }
};

struct stb_usage : StbUsageFields {
  static constexpr std::string_view kTypeName = "stb_usage";
};

struct stb_usage2 : StbUsageFields {
  static constexpr std::string_view kTypeName = "stb_usage2";
};

struct HighCostDetails2Type {
  Decimal amount;
  Date start_date;
  Date end_date;
  Date last_treatment_date;

  static constexpr std::string_view kTypeName = "HighCostDetails2Type";
  static constexpr auto Fields() {
    return std::make_tuple(Element("amount", &HighCostDetails2Type::amount),
                           Element("start-date", &HighCostDetails2Type::start_date),
                           Element("end-date", &HighCostDetails2Type::end_date),
                           Element("last-treatment-date", &HighCostDetails2Type::last_treatment_date));
  }
};

struct pre_assessment_stb {
  Decimal pa_stb_id;
  Date valid_from;
  Date valid_to;

  static constexpr std::string_view kTypeName = "pre_assessment_stb";
  static constexpr auto Fields() {
    return std::make_tuple(Element("pa-stb-id", &pre_assessment_stb::pa_stb_id),
                           Element("valid-from", &pre_assessment_stb::valid_from),
                           Element("valid-to", &pre_assessment_stb::valid_to));
  }
};

struct SubscriptionShow2Type {
  Decimal contract_id;
  std::optional<Decimal> care_provider_id;
  std::optional<Decimal> price;
  Date start_date;
  Date end_date;
  std::vector<std::string> diagnosis;

  static constexpr std::string_view kTypeName = "SubscriptionShow2Type";
  static constexpr auto Fields() {
    return std::make_tuple(Element("contract-id", &SubscriptionShow2Type::contract_id),
                           Element("care-provider-id", &SubscriptionShow2Type::care_provider_id),
                           Element("price", &SubscriptionShow2Type::price),
                           Element("start-date", &SubscriptionShow2Type::start_date),
                           Element("end-date", &SubscriptionShow2Type::end_date),
                           OneOrMore("diagnosis", &SubscriptionShow2Type::diagnosis));
  }
};

struct reimbursed_claim {
  Decimal claim_id;
  Decimal claim_amount;
  std::optional<std::string> social_security_number;
  std::optional<std::string> foreign_identity_number;
  std::optional<Decimal> original_claim_id;

  static constexpr std::string_view kTypeName = "reimbursed_claim";
  static constexpr auto Fields() {
    return std::make_tuple(Element("claim-id", &reimbursed_claim::claim_id),
                           Element("claim-amount", &reimbursed_claim::claim_amount),
                           Element("social-security-number", &reimbursed_claim::social_security_number),
                           Element("foreign-identity-number", &reimbursed_claim::foreign_identity_number),
                           Element("original-claim-id", &reimbursed_claim::original_claim_id));
  }
};

struct SubscriptionDefinition2Type {
  Date start_date;
  Date end_date;
  Decimal price;
  std::vector<std::string> diagnosis;

  static constexpr std::string_view kTypeName = "SubscriptionDefinition2Type";
  static constexpr auto Fields() {
    return std::make_tuple(Element("start-date", &SubscriptionDefinition2Type::start_date),
                           Element("end-date", &SubscriptionDefinition2Type::end_date),
                           Element("price", &SubscriptionDefinition2Type::price),
                           Element("diagnosis", &SubscriptionDefinition2Type::diagnosis));
  }
};

struct SubscriptionDefinition4Type {
  Decimal contract_id;
  std::optional<Date> end_date;
  std::optional<bool> cancel;

  static constexpr std::string_view kTypeName = "SubscriptionDefinition4Type";
  static constexpr auto Fields() {
    return std::make_tuple(Element("contract-id", &SubscriptionDefinition4Type::contract_id),
                           Element("end-date", &SubscriptionDefinition4Type::end_date),
                           Element("cancel", &SubscriptionDefinition4Type::cancel));
  }
};

// The field SubscriptionPayment2Type and SubscriptionPayment4Type share.
struct SubscriptionPaymentFields {
  Decimal contract_id;

  static constexpr auto Fields() {
    return std::make_tuple(Element("contract-id", &SubscriptionPaymentFields::contract_id));
  }
};

struct SubscriptionPayment2Type : SubscriptionPaymentFields {
  static constexpr std::string_view kTypeName = "SubscriptionPayment2Type";
};

struct SubscriptionPayment4Type : SubscriptionPaymentFields {
  static constexpr std::string_view kTypeName = "SubscriptionPayment4Type";
};

// The xmlmime type of an attachment's content: the bytes as the element's
// base64 text.
struct base64Binary {
  Bytes Text;
  std::optional<std::string> contentType;

  static constexpr std::string_view kTypeName = "base64Binary";
  static constexpr auto Fields() {
    return std::make_tuple(vardbro::tanden::Text(&base64Binary::Text),
                           Attribute("contentType", &base64Binary::contentType));
  }
};

}  // namespace vardbro::tanden
