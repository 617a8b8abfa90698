#include "operations/request/plan_treatment.h"

#include <stdexcept>
#include <string>

#include "db/sources/source_row_reading.h"
#include "db/sources/therapy_codes.h"
#include "operations/request/exact_amounts.h"
#include "operations/request/row_fields.h"
#include "operations/request/tooth_codes.h"
#include "operations/request/treatment_list.h"
#include "util/text.h"

namespace vardbro {

namespace {

constexpr int64_t kUnitsPerKrona = 10000;

// The plan's date in a whole-plan pass, otherwise the visit's; a row without
// a visit takes the options' date or the plan's.
DateTimeValue RowDate(TNVAdoQuery& row, const PlanElementOptions& options) {
  const std::optional<TField> planDate = row_fields::Find(row, "TERAPIPLANDATUM");
  if (options.wholePlanPass && planDate) return planDate->AsDateTime();
  const TField visitDate = row.FieldByName("datum");
  if (!visitDate.IsNull()) return visitDate.AsDateTime();
  if (options.dateOfUndatedRow) return *options.dateOfUndatedRow;
  return planDate ? planDate->AsDateTime() : DateTimeValue{};
}

std::string PriceOf(TNVAdoQuery& planRow, TNVAdoQuery& priceRow, const PlanElementOptions& options,
                    const std::string& fkCode, int32_t clinic) {
  const TField listMinutes = priceRow.FieldByName("ANTALMIN");
  if (listMinutes.AsCurrency() <= Currency{}) {
    throw std::runtime_error("Prislistan anger ingen tid (ANTALMIN) för terapikoden " + fkCode + " på klinik " +
                             std::to_string(clinic) + " (terapi " + planRow.FieldByName("UNIKNR").AsString() +
                             "), så priset kan inte räknas fram.");
  }
  const Currency base = options.ownPrice ? planRow.FieldByName("EGETPRIS").AsCurrency()
                                         : priceRow.FieldByName("KLINIKPRIS").AsCurrency();
  return std::to_string(PlanTreatmentPrice(base, priceRow.FieldByName("LTERSATTNING").AsCurrency(),
                                           planRow.FieldByName("ANTAL_MIN").AsCurrency(), listMinutes.AsCurrency()));
}

template <class Request>
PlanElementResult FillFromPlan(TDM2& dm, TNVAdoQuery& planRow, TNVAdoQuery& priceRow, Request& request,
                               const PlanElementOptions& options) {
  typename decltype(request.treatment)::value_type element;
  element.item_id = NextItemId(request.treatment);
  element.diagnosis = planRow.FieldByName("diagnoskod").AsString();
  const std::string fkCode = priceRow.FieldByName("FK_KOD").AsString();
  if (!Trim(fkCode).empty()) element.treatment = fkCode;
  if constexpr (kSendsReferral<decltype(element)>) element.referral = row_fields::IsYes(planRow, "REFERRAL");
  const DateTimeValue date = RowDate(planRow, options);
  const auto clinic = static_cast<int32_t>(planRow.FieldByName("KLINIKNR").AsInteger());
  if (row_fields::IsYes(planRow, "altkod")) {
    element.alternate_treatment = fkCode;
    element.treatment = GetICD10TerapiKod(dm, element.diagnosis, fkCode, date, clinic);
    if (options.checkAlternative && Trim(element.treatment).empty()) return PlanElementResult::WrongAlternative;
  }
  const ToothPlace place = ReadToothPlace(planRow);
  element.tooth = ToothCode(place);
  element.position = PositionCode(place);
  if constexpr (requires { request.date; }) request.date = ClaimDateOf(date);
  element.price = tanden::Decimal(PriceOf(planRow, priceRow, options, fkCode, clinic));
  request.treatment.push_back(std::move(element));
  return PlanElementResult::Filled;
}

bool Positive(TNVAdoQuery& query, std::string_view field) {
  return !query.FieldByName(field).IsNull() && query.FieldByName(field).AsCurrency().units > 0;
}

}  // namespace

PlanPriceBasis PriceBasisOf(TNVAdoQuery& planRow, TNVAdoQuery& priceRow) {
  const bool reference = Positive(priceRow, "REFERENSPRIS");
  return {.ownPrice = Positive(planRow, "EGETPRIS") && reference,
          .subsidy = (!priceRow.FieldByName("BELOPP_AUTO").IsNull() || !priceRow.FieldByName("BELOPP_MAN").IsNull()) &&
                     reference};
}

int64_t PlanTreatmentPrice(Currency listPrice, Currency labShare, Currency treatmentMinutes, Currency listMinutes) {
  if (listMinutes <= Currency{}) throw std::invalid_argument("the price list's time must be above 0");
  // minutes × (price − lab share) ÷ list minutes, in kronor: every term is
  // in ten-thousandths, so the quotient is scaled by one more 10000.
  const Int128 numerator = static_cast<Int128>(treatmentMinutes.units) * (listPrice.units - labShare.units);
  if (numerator <= 0) return 0;
  return DivideRoundingHalfToEven(numerator, static_cast<Int128>(listMinutes.units) * kUnitsPerKrona);
}

PlanElementResult Treatment_Fill2(TDM2& dm, TNVAdoQuery& planRow, TNVAdoQuery& priceRow,
                                  tanden::FullClaimRequest3Type& request, const PlanElementOptions& options) {
  return FillFromPlan(dm, planRow, priceRow, request, options);
}

PlanElementResult Treatment_Fill2(TDM2& dm, TNVAdoQuery& planRow, TNVAdoQuery& priceRow,
                                  tanden::FullClaimRequest4Type& request, const PlanElementOptions& options) {
  return FillFromPlan(dm, planRow, priceRow, request, options);
}

PlanElementResult Treatment_Fill2(TDM2& dm, TNVAdoQuery& planRow, TNVAdoQuery& priceRow,
                                  tanden::PreAssessmentClaimRequest3Type& request, const PlanElementOptions& options) {
  return FillFromPlan(dm, planRow, priceRow, request, options);
}

PlanElementResult Treatment_Fill2(TDM2& dm, TNVAdoQuery& planRow, TNVAdoQuery& priceRow,
                                  tanden::PreAssessmentClaimRequest4Type& request, const PlanElementOptions& options) {
  return FillFromPlan(dm, planRow, priceRow, request, options);
}

}  // namespace vardbro
