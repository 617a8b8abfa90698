#include "operations/request/treatment_elements.h"

#include <string>

#include "db/sources/basket_sources.h"
#include "db/sources/therapy_codes.h"
#include "operations/request/exact_amounts.h"
#include "operations/request/row_fields.h"
#include "operations/request/tooth_codes.h"
#include "operations/request/treatment_list.h"
#include "util/text.h"

namespace vardbro {

namespace {

// The row's datum; the zero date when it is NULL or cannot be read.
DateTimeValue RowDate(TNVAdoQuery& row) {
  try {
    return row.FieldByName("datum").AsDateTime();
  } catch (const std::invalid_argument&) {
    return {};
  }
}

template <class Claim>
std::optional<DateTimeValue> SetClaimIdFromBasket(TDM2& dm, Claim& request) {
  TNVAdoQuery& rows = *dm.sources.qryTerapiSirkaG2;
  rows.First();
  const std::string claimId(Trim(rows.FieldByName("claimid").AsString()));
  if (claimId.empty()) return std::nullopt;
  request.claim_id = tanden::Decimal(claimId);
  const DateTimeValue latest = TerapiSirkaG2_GetMaxDatum(dm);
  request.date = ClaimDateOf(latest);
  return latest;
}

template <class Claim>
void FillFromRow(TDM2& dm, TNVAdoQuery& row, Claim& request, const std::optional<DateTimeValue>& basketLatestDate) {
  typename decltype(request.treatment)::value_type element;
  element.item_id = NextItemId(request.treatment);
  element.diagnosis = row.FieldByName("diagnoskod").AsString();
  const std::string fkCode = row.FieldByName("FK_KOD").AsString();
  const DateTimeValue claimDate = basketLatestDate ? *basketLatestDate : RowDate(row);
  if (!Trim(fkCode).empty()) element.treatment = fkCode;
  if (row_fields::IsYes(row, "altkod")) {
    element.alternate_treatment = fkCode;
    element.treatment = GetICD10TerapiKod(dm, element.diagnosis, fkCode, claimDate,
                                          static_cast<int32_t>(row.FieldByName("KLINIKNR").AsInteger()));
  }
  element.tooth = ToothCode(row);
  element.position = PositionCode(row);
  if constexpr (kSendsReferral<decltype(element)>) element.referral = row_fields::IsYes(row, "REFERRAL");
  element.price = tanden::Decimal(
      FormatCurrency(MultiplyAmounts(row.FieldByName("APRIS").AsCurrency(), row.FieldByName("ANTAL").AsCurrency())));
  request.date = ClaimDateOf(claimDate);
  request.treatment.push_back(std::move(element));
}

template <class Claim>
void FillFromList(const CommandParameters& list, int index, Claim& request) {
  const std::string i = std::to_string(index);
  typename decltype(request.treatment)::value_type element;
  element.item_id = NextItemId(request.treatment);
  element.diagnosis = list.Value("diagnosis" + i);
  // A code that is named but left empty counts as not given.
  if (const std::string treatment = list.Value("treatment" + i); !Trim(treatment).empty()) {
    element.treatment = treatment;
  } else if (const std::string alternative = list.Value("alternate_treatment" + i); !Trim(alternative).empty()) {
    element.alternate_treatment = alternative;
  }
  element.tooth = ToUpperLatin(list.Value("tooth" + i));
  element.position = ToUpperLatin(list.Value("position" + i));
  if constexpr (kSendsReferral<decltype(element)>) element.referral = list.Value("referral" + i) == "T";
  const std::optional<DateTimeValue> date = ParseDateTime(list.Value("datum" + i));
  request.date = date ? ClaimDateOf(*date) : tanden::Date{};
  element.price = tanden::Decimal(list.Value("pris" + i));
  request.treatment.push_back(std::move(element));
}

}  // namespace

std::optional<DateTimeValue> SetBasketClaimId(TDM2& dm, tanden::FullClaimRequest3Type& request) {
  return SetClaimIdFromBasket(dm, request);
}

std::optional<DateTimeValue> SetBasketClaimId(TDM2& dm, tanden::FullClaimRequest4Type& request) {
  return SetClaimIdFromBasket(dm, request);
}

void Treatment_Fill(TDM2& dm, TNVAdoQuery& row, tanden::FullClaimRequest3Type& request,
                    const std::optional<DateTimeValue>& basketLatestDate) {
  FillFromRow(dm, row, request, basketLatestDate);
}

void Treatment_Fill(TDM2& dm, TNVAdoQuery& row, tanden::FullClaimRequest4Type& request,
                    const std::optional<DateTimeValue>& basketLatestDate) {
  FillFromRow(dm, row, request, basketLatestDate);
}

void Treatment_Fill(const CommandParameters& list, int index, tanden::FullClaimRequest3Type& request) {
  FillFromList(list, index, request);
}

void Treatment_Fill(const CommandParameters& list, int index, tanden::FullClaimRequest4Type& request) {
  FillFromList(list, index, request);
}

}  // namespace vardbro
