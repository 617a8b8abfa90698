/*
 * Turns one treatment-plan row and its price-list row into a treatment element of a claim or a
 * pre-assessment. All four FillPlanTreatment overloads forward to the FillFromPlan template.
 * FillFromPlan picks the row's date with RowDate, resolves an alternative treatment through
 * ClaimLookups and prices the row with PriceOf. PriceOf refuses a list without time before it
 * calls PlanTreatmentPrice. PriceBasisOf is separate and only reports whether the row's own price
 * and the subsidy may be used.
 */
#include "operations/request/plan_treatment.h"

#include <stdexcept>
#include <string>

#include "operations/request/exact_amounts.h"
#include "operations/request/tooth_codes.h"
#include "operations/request/treatment_list.h"
#include "util/text.h"

namespace vardbro {

namespace {

// Currency counts ten-thousandths, so one krona is this many units.
constexpr int64_t kUnitsPerKrona = 10000;

// The plan's date in a whole-plan pass, otherwise the visit's; a row without
// a visit takes the options' date or the plan's.
DateTimeValue RowDate(const PlanLine& line, const PlanElementOptions& options) {
  if (options.wholePlanPass && line.planDate) return *line.planDate;
  if (line.visitDate) return *line.visitDate;
  if (options.dateOfUndatedRow) return *options.dateOfUndatedRow;
  // A row with no date of any kind gets a default DateTimeValue.
  return line.planDate.value_or(DateTimeValue{});
}

std::string PriceOf(const PlanLine& line, const PlanPrice& price, const PlanElementOptions& options) {
  // This is checked here as well as in PlanTreatmentPrice, so the error names the code, the clinic
  // and the plan row instead of giving the generic invalid_argument.
  if (price.listMinutes <= Currency{}) {
    throw std::runtime_error("Prislistan anger ingen tid (ANTALMIN) för terapikoden " + price.fkCode + " på klinik " +
                             std::to_string(line.kliniknr) + " (terapi " + line.uniknrText +
                             "), så priset kan inte räknas fram.");
  }
  // With ownPrice set, a NULL EGETPRIS counts as 0, which then prices the row at 0.
  const Currency base = options.ownPrice ? line.ownPrice.value_or(Currency{}) : price.clinicPrice;
  return std::to_string(PlanTreatmentPrice(base, price.labShare, line.minutes, price.listMinutes));
}

template <class Request>
PlanElementResult FillFromPlan(ClaimLookups& lookups, const PlanLine& line, const PlanPrice& price, Request& request,
                               const PlanElementOptions& options) {
  // The element type comes from the request's treatment vector, so one template serves each
  // request version.
  typename decltype(request.treatment)::value_type element;
  // Item ids run 1, 2, 3 in the order elements are added.
  element.itemId = NextItemId(request.treatment);
  element.diagnosis = line.diagnosis;
  if (!Trim(price.fkCode).empty()) element.treatment = price.fkCode;
  // Only element types that kSendsReferral accepts get the referral. In the tests the v4 claim
  // shows it and the pre-assessments do not.
  if constexpr (kSendsReferral<decltype(element)>) element.referral = line.referral;
  const DateTimeValue date = RowDate(line, options);
  // For an alternative, the list's code moves to alternateTreatment. The treatment becomes the
  // code linked to the diagnosis on the row's date, which may be empty.
  if (line.alternative) {
    element.alternateTreatment = price.fkCode;
    element.treatment = lookups.LinkedTreatmentCode(element.diagnosis, price.fkCode, date, line.kliniknr);
    // Returning before push_back adds nothing. Without checkAlternative the element is added with
    // an empty treatment.
    if (options.checkAlternative && Trim(element.treatment).empty()) return PlanElementResult::WrongAlternative;
  }
  element.tooth = ToothCode(line.place);
  element.position = PositionCode(line.place);
  // Only requests with a date member get this. Each filled row overwrites it, so the last row's
  // date wins.
  if constexpr (requires { request.date; }) request.date = ClaimDateOf(date);
  // Pricing comes last, so a list without time throws after the element is built but before it is
  // added.
  element.price = tanden::Decimal(PriceOf(line, price, options));
  request.treatment.push_back(std::move(element));
  return PlanElementResult::Filled;
}

// NULL, zero and negative amounts all count as not positive.
bool Positive(const std::optional<Currency>& amount) { return amount && amount->units > 0; }

}  // namespace

PlanPriceBasis PriceBasisOf(const PlanLine& line, const PlanPrice& price) {
  // Both bases need a positive reference price. For example, an own price of 500 with a reference
  // price of 0 allows neither.
  const bool reference = Positive(price.referencePrice);
  return {.ownPrice = Positive(line.ownPrice) && reference,
          .subsidy = (price.hasAutomaticAmount || price.hasManualAmount) && reference};
}

int64_t PlanTreatmentPrice(Currency listPrice, Currency labShare, Currency treatmentMinutes, Currency listMinutes) {
  if (listMinutes <= Currency{}) throw std::invalid_argument("the price list's time must be above 0");
  // minutes × (price − lab share) ÷ list minutes, in kronor: every term is
  // in ten-thousandths, so the quotient is scaled by one more 10000.
  const Int128 numerator = static_cast<Int128>(treatmentMinutes.units) * (listPrice.units - labShare.units);
  // A lab share at or above the price, or zero minutes, returns 0 without dividing. For example,
  // 30 × (1000 − 1200) is below zero.
  if (numerator <= 0) return 0;
  // For 30 of 60 minutes at 850 kr: 300000 × 8500000 ÷ (600000 × 10000) = 425.
  return DivideRoundingHalfToEven(numerator, static_cast<Int128>(listMinutes.units) * kUnitsPerKrona);
}

// The overloads only fix the request type, and all of them share FillFromPlan.
PlanElementResult FillPlanTreatment(ClaimLookups& lookups, const PlanLine& line, const PlanPrice& price,
                                    tanden::FullClaimRequest3Type& request, const PlanElementOptions& options) {
  return FillFromPlan(lookups, line, price, request, options);
}

PlanElementResult FillPlanTreatment(ClaimLookups& lookups, const PlanLine& line, const PlanPrice& price,
                                    tanden::FullClaimRequest4Type& request, const PlanElementOptions& options) {
  return FillFromPlan(lookups, line, price, request, options);
}

PlanElementResult FillPlanTreatment(ClaimLookups& lookups, const PlanLine& line, const PlanPrice& price,
                                    tanden::PreAssessmentClaimRequest3Type& request,
                                    const PlanElementOptions& options) {
  return FillFromPlan(lookups, line, price, request, options);
}

PlanElementResult FillPlanTreatment(ClaimLookups& lookups, const PlanLine& line, const PlanPrice& price,
                                    tanden::PreAssessmentClaimRequest4Type& request,
                                    const PlanElementOptions& options) {
  return FillFromPlan(lookups, line, price, request, options);
}

}  // namespace vardbro
