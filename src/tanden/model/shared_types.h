/*
 * Declares the shared element types of the messages as plain structs that describe themselves:
 * each gives its schema name in kTypeName and a static constexpr Fields() returning a tuple that
 * binds each member pointer to its XML name and form (Element, Attribute, Text, OneOrMore).
 * Reusable parts such as ItemResult, PricedTreatment, ReferableTreatment, StbUsageFields and
 * SubscriptionPaymentFields build their tuple by appending their own fields to their base's with
 * std::tuple_cat, so base fields come first. Types that add only a kTypeName inherit Fields()
 * unchanged, and their member pointers then still name the base as owner.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "tanden/model/enumerations.h"
#include "tanden/model/field.h"
#include "tanden/model/values.h"

// The building blocks that requests and answers are made of. Several types
// (Treatment3, StbUsage, …) stand for anonymous element types, whose schema
// names in kTypeName ("treatment3", "stb_usage", …) take the name of their
// field; Treatment2 … Treatment6 are all written as "treatment".
namespace vardbro::tanden {

// Code and text are required plain strings; only errorDetails, as an optional member, maps to an
// element that may be absent.
struct ErrorType {
  std::string errorCode;
  std::string errorText;
  std::optional<std::string> errorDetails;

  static constexpr std::string_view kTypeName = "ErrorType";
  static constexpr auto Fields() {
    return std::make_tuple(Element("error-code", &ErrorType::errorCode), Element("error-text", &ErrorType::errorText),
                           Element("error-details", &ErrorType::errorDetails));
  }
};

// The id is carried as an attribute of the element, while code and commentary are child elements.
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
  std::string itemId;
  std::optional<std::string> reimbursementComment;

  // The item id is an attribute and the comment an optional child element.
  static constexpr std::string_view kTypeName = "ReimbursementType";
  static constexpr auto Fields() {
    return std::make_tuple(Attribute("item-id", &ReimbursementType::itemId),
                           Element("reimbursement-comment", &ReimbursementType::reimbursementComment));
  }
};

// The result of one claim line; the item results differ in their status
// enumeration.
template <class Status>
struct ItemResult {
  std::string itemId;
  // Value-initialized, so a default-built result has a determinate status before any is read.
  Status status{};
  std::optional<std::string> reimbursementComment;

  // Carries no kTypeName: only the subclasses below name a schema type, each supplying the Status
  // enumeration used for the status element.
  static constexpr auto Fields() {
    return std::make_tuple(Attribute("item-id", &ItemResult::itemId), Element("status", &ItemResult::status),
                           Element("reimbursement-comment", &ItemResult::reimbursementComment));
  }
};

// Adds only a name, so its Fields() is the inherited ItemResult one, and its member pointers
// belong to ItemResult<ClaimItemStatusType>.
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
  // Redefining Fields() hides the inherited one; ItemResult here is the base's injected name, so
  // the tuple lists item-id, status and reimbursement-comment before the four optional placement
  // fields.
  static constexpr auto Fields() {
    return std::tuple_cat(ItemResult::Fields(), std::make_tuple(Element("diagnosis", &PAClaimItemResultType::diagnosis),
                                                                Element("treatment", &PAClaimItemResultType::treatment),
                                                                Element("tooth", &PAClaimItemResultType::tooth),
                                                                Element("position", &PAClaimItemResultType::position)));
  }
};

// Up to two alternate treatments, both written as "alternate-treatment".
struct TreatmentCombination2Type {
  std::string itemId;
  std::string diagnosis;
  std::string treatment;
  std::optional<std::string> alternateTreatment;
  std::optional<std::string> secondAlternateTreatment;

  static constexpr std::string_view kTypeName = "TreatmentCombination2Type";
  // Both optional members have the XML name "alternate-treatment", so only their order in the
  // tuple tells them apart.
  static constexpr auto Fields() {
    return std::make_tuple(Attribute("item-id", &TreatmentCombination2Type::itemId),
                           Element("diagnosis", &TreatmentCombination2Type::diagnosis),
                           Element("treatment", &TreatmentCombination2Type::treatment),
                           Element("alternate-treatment", &TreatmentCombination2Type::alternateTreatment),
                           Element("alternate-treatment", &TreatmentCombination2Type::secondAlternateTreatment));
  }
};

// One alternate treatment, written "alternate_treatment" with an underscore.
struct TreatmentCombination4Type {
  std::string itemId;
  std::string diagnosis;
  std::string treatment;
  std::optional<std::string> alternateTreatment;

  static constexpr std::string_view kTypeName = "TreatmentCombination4Type";
  // Same shape as TreatmentCombination2Type without the second alternate; the name here is spelled
  // with an underscore, unlike the hyphen used there.
  static constexpr auto Fields() {
    return std::make_tuple(Attribute("item-id", &TreatmentCombination4Type::itemId),
                           Element("diagnosis", &TreatmentCombination4Type::diagnosis),
                           Element("treatment", &TreatmentCombination4Type::treatment),
                           Element("alternate_treatment", &TreatmentCombination4Type::alternateTreatment));
  }
};

// A treatment combination placed on a tooth, with its price.
template <class Combination>
struct PricedTreatment : Combination {
  std::string tooth;
  std::string position;
  // Price is a required Decimal here, unlike the optional price of SubscriptionShow2Type.
  Decimal price;

  // Combination::Fields() comes first, so the item id, diagnosis and treatments precede tooth,
  // position and price; with TreatmentCombination2Type as base that makes eight fields in all
  // (five plus three).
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

  // Appends the optional referral flag after all PricedTreatment fields: nine fields over
  // TreatmentCombination2Type, eight over TreatmentCombination4Type.
  static constexpr auto Fields() {
    return std::tuple_cat(PricedTreatment<Combination>::Fields(),
                          std::make_tuple(Element("referral", &ReferableTreatment::referral)));
  }
};

// Treatment3 to Treatment6 differ only in their base: 3 and 4 carry the referral flag and 5 and 6
// do not, while 3 and 5 allow two alternates and 4 and 6 only one.
struct Treatment3 : ReferableTreatment<TreatmentCombination2Type> {
  static constexpr std::string_view kTypeName = "treatment3";
};

struct Treatment4 : ReferableTreatment<TreatmentCombination4Type> {
  static constexpr std::string_view kTypeName = "treatment4";
};

struct Treatment5 : PricedTreatment<TreatmentCombination2Type> {
  static constexpr std::string_view kTypeName = "treatment5";
};

struct Treatment6 : PricedTreatment<TreatmentCombination4Type> {
  static constexpr std::string_view kTypeName = "treatment6";
};

struct StatisticalVisitTreatmentType {
  std::string itemId;
  std::string diagnosis;
  std::string treatment;
  std::string tooth;
  std::string position;

  static constexpr std::string_view kTypeName = "StatisticalVisitTreatmentType";
  static constexpr auto Fields() {
    return std::make_tuple(Attribute("item-id", &StatisticalVisitTreatmentType::itemId),
                           Element("diagnosis", &StatisticalVisitTreatmentType::diagnosis),
                           Element("treatment", &StatisticalVisitTreatmentType::treatment),
                           Element("tooth", &StatisticalVisitTreatmentType::tooth),
                           Element("position", &StatisticalVisitTreatmentType::position));
  }
};

// Inherits all five fields of StatisticalVisitTreatmentType, so both types read and write the same
// elements and differ only in kTypeName.
struct Treatment2 : StatisticalVisitTreatmentType {
  static constexpr std::string_view kTypeName = "treatment2";
};

struct ATBType {
  Decimal amount;
  Date startDate;
  Date endDate;
  // Defaults to false, so an unfilled ATBType has a defined flag.
  bool used = false;

  static constexpr std::string_view kTypeName = "ATBType";
  static constexpr auto Fields() {
    return std::make_tuple(Element("amount", &ATBType::amount), Element("start-date", &ATBType::startDate),
                           Element("end-date", &ATBType::endDate), Element("used", &ATBType::used));
  }
};

struct ATBUsageType {
  // Counts are Decimal values, written back as their stored text once it passes the decimal check
  // in the value codec.
  Decimal atbUsageCount;
  Decimal teethCount;
  Decimal untreatedTeethCount;

  static constexpr std::string_view kTypeName = "ATBUsageType";
  static constexpr auto Fields() {
    return std::make_tuple(Element("atb-usage-count", &ATBUsageType::atbUsageCount),
                           Element("teeth-count", &ATBUsageType::teethCount),
                           Element("untreated-teeth-count", &ATBUsageType::untreatedTeethCount));
  }
};

struct ATBUsageType2 {
  // Holds the same three values as ATBUsageType, except that the first element is named
  // atb-number.
  Decimal atbNumber;
  Decimal teethCount;
  Decimal untreatedTeethCount;

  static constexpr std::string_view kTypeName = "ATBUsageType2";
  static constexpr auto Fields() {
    return std::make_tuple(Element("atb-number", &ATBUsageType2::atbNumber),
                           Element("teeth-count", &ATBUsageType2::teethCount),
                           Element("untreated-teeth-count", &ATBUsageType2::untreatedTeethCount));
  }
};

// The fields StbUsage and StbUsage2 share.
struct StbUsageFields {
  Decimal stbCause;
  Decimal stbAmountClaimed;

  // StbUsage and StbUsage2 inherit this tuple, so both carry the same two elements and differ only
  // in kTypeName.
  static constexpr auto Fields() {
    return std::make_tuple(Element("stb-cause", &StbUsageFields::stbCause),
                           Element("stb-amount-claimed", &StbUsageFields::stbAmountClaimed));
  }
};

struct StbUsage : StbUsageFields {
  static constexpr std::string_view kTypeName = "stb_usage";
};

struct StbUsage2 : StbUsageFields {
  static constexpr std::string_view kTypeName = "stb_usage2";
};

struct HighCostDetails2Type {
  Decimal amount;
  Date startDate;
  Date endDate;
  Date lastTreatmentDate;

  static constexpr std::string_view kTypeName = "HighCostDetails2Type";
  static constexpr auto Fields() {
    return std::make_tuple(Element("amount", &HighCostDetails2Type::amount),
                           Element("start-date", &HighCostDetails2Type::startDate),
                           Element("end-date", &HighCostDetails2Type::endDate),
                           Element("last-treatment-date", &HighCostDetails2Type::lastTreatmentDate));
  }
};

struct PreAssessmentStb {
  Decimal paStbId;
  Date validFrom;
  Date validTo;

  // The type name is in lower case with underscores, like the other anonymous element types; the
  // id is a Decimal, not text.
  static constexpr std::string_view kTypeName = "pre_assessment_stb";
  static constexpr auto Fields() {
    return std::make_tuple(Element("pa-stb-id", &PreAssessmentStb::paStbId),
                           Element("valid-from", &PreAssessmentStb::validFrom),
                           Element("valid-to", &PreAssessmentStb::validTo));
  }
};

struct SubscriptionShow2Type {
  Decimal contractId;
  // The care provider and the price may be absent here, while the start and end dates are
  // required.
  std::optional<Decimal> careProviderId;
  std::optional<Decimal> price;
  Date startDate;
  Date endDate;
  std::vector<std::string> diagnosis;

  static constexpr std::string_view kTypeName = "SubscriptionShow2Type";
  // diagnosis is a list of strings, described with OneOrMore.
  static constexpr auto Fields() {
    return std::make_tuple(Element("contract-id", &SubscriptionShow2Type::contractId),
                           Element("care-provider-id", &SubscriptionShow2Type::careProviderId),
                           Element("price", &SubscriptionShow2Type::price),
                           Element("start-date", &SubscriptionShow2Type::startDate),
                           Element("end-date", &SubscriptionShow2Type::endDate),
                           OneOrMore("diagnosis", &SubscriptionShow2Type::diagnosis));
  }
};

struct ReimbursedClaim {
  Decimal claimId;
  Decimal claimAmount;
  // Both identity numbers are optional and independent in this struct; nothing here requires
  // exactly one of them.
  std::optional<std::string> socialSecurityNumber;
  std::optional<std::string> foreignIdentityNumber;
  std::optional<Decimal> originalClaimId;

  static constexpr std::string_view kTypeName = "reimbursed_claim";
  static constexpr auto Fields() {
    return std::make_tuple(Element("claim-id", &ReimbursedClaim::claimId),
                           Element("claim-amount", &ReimbursedClaim::claimAmount),
                           Element("social-security-number", &ReimbursedClaim::socialSecurityNumber),
                           Element("foreign-identity-number", &ReimbursedClaim::foreignIdentityNumber),
                           Element("original-claim-id", &ReimbursedClaim::originalClaimId));
  }
};

struct SubscriptionDefinition2Type {
  Date startDate;
  Date endDate;
  Decimal price;
  std::vector<std::string> diagnosis;

  static constexpr std::string_view kTypeName = "SubscriptionDefinition2Type";
  static constexpr auto Fields() {
    return std::make_tuple(Element("start-date", &SubscriptionDefinition2Type::startDate),
                           Element("end-date", &SubscriptionDefinition2Type::endDate),
                           Element("price", &SubscriptionDefinition2Type::price),
                           Element("diagnosis", &SubscriptionDefinition2Type::diagnosis));
  }
};

struct SubscriptionDefinition4Type {
  Decimal contractId;
  // The end date and the cancel flag are both optional, so a definition may carry the contract id
  // alone.
  std::optional<Date> endDate;
  std::optional<bool> cancel;

  static constexpr std::string_view kTypeName = "SubscriptionDefinition4Type";
  static constexpr auto Fields() {
    return std::make_tuple(Element("contract-id", &SubscriptionDefinition4Type::contractId),
                           Element("end-date", &SubscriptionDefinition4Type::endDate),
                           Element("cancel", &SubscriptionDefinition4Type::cancel));
  }
};

// The field SubscriptionPayment2Type and SubscriptionPayment4Type share.
struct SubscriptionPaymentFields {
  Decimal contractId;

  // The single contract-id element that both payment types inherit; they differ only in kTypeName.
  static constexpr auto Fields() {
    return std::make_tuple(Element("contract-id", &SubscriptionPaymentFields::contractId));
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
struct Base64Binary {
  // Text() binds the bytes to the element's own character content; the value codec turns them into
  // base64 on writing and, on reading, decodes them after stripping spaces, tabs and line breaks.
  Bytes text;
  // Optional contentType attribute alongside the text.
  std::optional<std::string> contentType;

  static constexpr std::string_view kTypeName = "base64Binary";
  static constexpr auto Fields() {
    return std::make_tuple(vardbro::tanden::Text(&Base64Binary::text),
                           Attribute("contentType", &Base64Binary::contentType));
  }
};

}  // namespace vardbro::tanden
