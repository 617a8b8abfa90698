#pragma once

#include <cstdint>
#include <optional>

#include "db/query/field_value.h"
#include "db/sources/source_rows.h"
#include "operations/request/claim_lookups.h"
#include "tanden/model/request_types.h"

// The treatment elements of a treatment plan: a claim validated before the
// treatment (v3 and v4) or a pre-assessment (v3 and v4), priced from the
// price list by the time the treatment takes.
namespace vardbro {

struct PlanElementOptions {
  // The pass validates the whole plan at once: the plan's date
  // (TERAPIPLANDATUM) instead of the visit's (datum).
  bool wholePlanPass = false;
  // The plan row's own price (EGETPRIS) instead of the price list's
  // (KLINIKPRIS).
  bool ownPrice = false;
  // An alternative treatment that links to no treatment code is refused.
  bool checkAlternative = false;
  // The date of a row without a visit date; by default the plan's date.
  std::optional<DateTimeValue> dateOfUndatedRow{};
};

enum class PlanElementResult {
  Filled,
  // An alternative treatment whose code links to no treatment code for the
  // diagnosis (with checkAlternative): nothing was added.
  WrongAlternative,
};

// What a plan row can be priced by: its own price (EGETPRIS above 0, with a
// reference price in the price list) and the price list's subsidy (an
// automatic or manual amount, with a reference price).
struct PlanPriceBasis {
  bool ownPrice = false;
  bool subsidy = false;
};
PlanPriceBasis PriceBasisOf(const PlanLine& line, const PlanPrice& price);

// Adds the element of the plan line `line` (planVisitTreatments or formTreatments)
// priced by its price-list row `price` (ReadPlanPrice): item-id, diagnosis
// (diagnoskod), treatment (the price list's FK_KOD; for an alternative
// treatment, altkod 'T', FK_KOD goes to alternate-treatment and treatment is
// the code GetICD10TerapiKod links to the diagnosis on the row's date at its
// clinic), tooth and position, the v4 claim's referral, the claim's date
// (claims only: the row's date, unset when it has none) and the price
// PlanTreatmentPrice gives, written without decimals. Throws
// TooManyTreatments past the limit and std::runtime_error naming the code
// and clinic when the price list gives the code no time (ANTALMIN 0 or NULL).
PlanElementResult FillPlanTreatment(ClaimLookups& lookups, const PlanLine& line, const PlanPrice& price,
                                    tanden::FullClaimRequest3Type& request, const PlanElementOptions& options);
PlanElementResult FillPlanTreatment(ClaimLookups& lookups, const PlanLine& line, const PlanPrice& price,
                                    tanden::FullClaimRequest4Type& request, const PlanElementOptions& options);
PlanElementResult FillPlanTreatment(ClaimLookups& lookups, const PlanLine& line, const PlanPrice& price,
                                    tanden::PreAssessmentClaimRequest3Type& request, const PlanElementOptions& options);
PlanElementResult FillPlanTreatment(ClaimLookups& lookups, const PlanLine& line, const PlanPrice& price,
                                    tanden::PreAssessmentClaimRequest4Type& request, const PlanElementOptions& options);

// The price of a treatment of `treatmentMinutes` (ANTAL_MIN) when the price
// list's `listPrice` (or the plan's own price) and lab share `labShare`
// (LTERSATTNING) are for `listMinutes` (ANTALMIN): max(0, treatmentMinutes ×
// (listPrice − labShare) ÷ listMinutes) in whole kronor, halves to even,
// computed exactly. Throws std::invalid_argument when listMinutes is not
// above 0.
int64_t PlanTreatmentPrice(Currency listPrice, Currency labShare, Currency treatmentMinutes, Currency listMinutes);

}  // namespace vardbro
