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
  bool pre_assessment_flag = false;
  ValidateClaimStatusType claim_status{};
  std::optional<Decimal> claim_amount;
  std::vector<ValidateClaimItemResultType> item_result;
  std::vector<CommentaryType> commentary;

  static constexpr auto Fields() {
    return std::tuple_cat(
        ResponseType::Fields(),
        std::make_tuple(Element("pre-assessment-flag", &ValidateClaimResponseFields::pre_assessment_flag),
                        Element("claim-status", &ValidateClaimResponseFields::claim_status),
                        Element("claim-amount", &ValidateClaimResponseFields::claim_amount),
                        Element("item-result", &ValidateClaimResponseFields::item_result),
                        Element("commentary", &ValidateClaimResponseFields::commentary)));
  }
};

struct ValidateClaimResponse3Type : ValidateClaimResponseFields {
  static constexpr std::string_view kTypeName = "ValidateClaimResponse3Type";
};

struct ValidateClaimResponse4Type : ValidateClaimResponseFields {
  static constexpr std::string_view kTypeName = "ValidateClaimResponse4Type";
};

struct CheckPatientResponseBaseType : ResponseType {
  Date birth_date;
  bool eligble = false;
  std::vector<ATBType> atb;

  static constexpr std::string_view kTypeName = "CheckPatientResponseBaseType";
  static constexpr auto Fields() {
    return std::tuple_cat(ResponseType::Fields(),
                          std::make_tuple(Element("birth-date", &CheckPatientResponseBaseType::birth_date),
                                          Element("eligble", &CheckPatientResponseBaseType::eligble),
                                          Element("atb", &CheckPatientResponseBaseType::atb)));
  }
};

// The answer of the v3 and the v4 patient check.
struct CheckPatientResponse3Type : CheckPatientResponseBaseType {
  HighCostDetails2Type high_cost_details;
  std::optional<Decimal> stb_amount_available;
  std::optional<tanden::pre_assessment_stb> pre_assessment_stb;
  std::optional<SubscriptionShow2Type> subscription;

  static constexpr std::string_view kTypeName = "CheckPatientResponse3Type";
  static constexpr auto Fields() {
    return std::tuple_cat(
        CheckPatientResponseBaseType::Fields(),
        std::make_tuple(Element("high-cost-details", &CheckPatientResponse3Type::high_cost_details),
                        Element("stb-amount-available", &CheckPatientResponse3Type::stb_amount_available),
                        Element("pre-assessment-stb", &CheckPatientResponse3Type::pre_assessment_stb),
                        Element("subscription", &CheckPatientResponse3Type::subscription)));
  }
};

// The v3 answer with FK's comments.
struct CheckPatientResponse5Type : CheckPatientResponse3Type {
  std::vector<CommentaryType> commentary;

  static constexpr std::string_view kTypeName = "CheckPatientResponse5Type";
  static constexpr auto Fields() {
    return std::tuple_cat(CheckPatientResponse3Type::Fields(),
                          std::make_tuple(Element("commentary", &CheckPatientResponse5Type::commentary)));
  }
};

// FK's reasons for refusing a request; the detail of a SOAP fault.
struct ErrorResponseType : ResponseType {
  std::vector<ErrorType> error;

  static constexpr std::string_view kTypeName = "ErrorResponseType";
  static constexpr auto Fields() {
    return std::tuple_cat(ResponseType::Fields(), std::make_tuple(OneOrMore("error", &ErrorResponseType::error)));
  }
};

}  // namespace vardbro::tanden
