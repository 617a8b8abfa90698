/*
 * Declares the answers FK returns in a call's own SOAP response. Each is a plain struct whose
 * static Fields() returns a tuple binding XML names to members. Derived types build theirs with
 * tuple_cat on the base's tuple, so inherited fields always come first in the order. kTypeName
 * gives the schema type name.
 */
#pragma once

#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "tanden/model/base_types.h"
#include "tanden/model/enumerations.h"
#include "tanden/model/field.h"
#include "tanden/model/shared_types.h"
#include "tanden/model/values.h"

// The answers that come back in the SOAP response of the call itself.
namespace vardbro::tanden {

// The fields ValidateClaimResponse3Type and ValidateClaimResponse4Type share.
struct ValidateClaimResponseFields : ResponseType {
  bool preAssessmentFlag = false;
  ValidateClaimStatusType claimStatus{};
  // Optional, so an answer without claim-amount leaves it empty rather than zero.
  std::optional<Decimal> claimAmount;
  std::vector<ValidateClaimItemResultType> itemResult;
  std::vector<CommentaryType> commentary;

  // Declares no kTypeName of its own, so the two derived types below must each declare one.
  static constexpr auto Fields() {
    return std::tuple_cat(
        ResponseType::Fields(),
        std::make_tuple(Element("pre-assessment-flag", &ValidateClaimResponseFields::preAssessmentFlag),
                        Element("claim-status", &ValidateClaimResponseFields::claimStatus),
                        Element("claim-amount", &ValidateClaimResponseFields::claimAmount),
                        Element("item-result", &ValidateClaimResponseFields::itemResult),
                        Element("commentary", &ValidateClaimResponseFields::commentary)));
  }
};

// This and the v4 type add no fields; they differ only in kTypeName.
struct ValidateClaimResponse3Type : ValidateClaimResponseFields {
  static constexpr std::string_view kTypeName = "ValidateClaimResponse3Type";
};

struct ValidateClaimResponse4Type : ValidateClaimResponseFields {
  static constexpr std::string_view kTypeName = "ValidateClaimResponse4Type";
};

struct CheckPatientResponseBaseType : ResponseType {
  Date birthDate;
  // The member and its element string share the spelling "eligble"; only the string decides which
  // element is read.
  bool eligble = false;
  std::vector<ATBType> atb;

  static constexpr std::string_view kTypeName = "CheckPatientResponseBaseType";
  static constexpr auto Fields() {
    return std::tuple_cat(ResponseType::Fields(),
                          std::make_tuple(Element("birth-date", &CheckPatientResponseBaseType::birthDate),
                                          Element("eligble", &CheckPatientResponseBaseType::eligble),
                                          Element("atb", &CheckPatientResponseBaseType::atb)));
  }
};

// The answer of the v3 and the v4 patient check.
struct CheckPatientResponse3Type : CheckPatientResponseBaseType {
  // The only member of this type that is not optional.
  HighCostDetails2Type highCostDetails;
  std::optional<Decimal> stbAmountAvailable;
  std::optional<tanden::PreAssessmentStb> preAssessmentStb;
  std::optional<SubscriptionShow2Type> subscription;

  static constexpr std::string_view kTypeName = "CheckPatientResponse3Type";
  static constexpr auto Fields() {
    return std::tuple_cat(
        CheckPatientResponseBaseType::Fields(),
        std::make_tuple(Element("high-cost-details", &CheckPatientResponse3Type::highCostDetails),
                        Element("stb-amount-available", &CheckPatientResponse3Type::stbAmountAvailable),
                        Element("pre-assessment-stb", &CheckPatientResponse3Type::preAssessmentStb),
                        Element("subscription", &CheckPatientResponse3Type::subscription)));
  }
};

// The v3 answer with FK's comments.
struct CheckPatientResponse5Type : CheckPatientResponse3Type {
  std::vector<CommentaryType> commentary;

  static constexpr std::string_view kTypeName = "CheckPatientResponse5Type";
  static constexpr auto Fields() {
    // The v5 field order is the full v3 order followed by commentary.
    return std::tuple_cat(CheckPatientResponse3Type::Fields(),
                          std::make_tuple(Element("commentary", &CheckPatientResponse5Type::commentary)));
  }
};

// FK's reasons for refusing a request; the detail of a SOAP fault.
struct ErrorResponseType : ResponseType {
  std::vector<ErrorType> error;

  static constexpr std::string_view kTypeName = "ErrorResponseType";
  static constexpr auto Fields() {
    // The error list is bound with OneOrMore, where the other lists in this file use Element.
    return std::tuple_cat(ResponseType::Fields(), std::make_tuple(OneOrMore("error", &ErrorResponseType::error)));
  }
};

}  // namespace vardbro::tanden
