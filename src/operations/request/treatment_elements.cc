/*
 * Builds the treatment elements of v3 and v4 claims from basket rows read from the database or
 * from a cash-desk command's numbered pairs. The exported overloads only fix the claim type and
 * forward to shared templates. For a basket claim, SetBasketClaimId runs before the fills: when it
 * finds a claim-id it returns the basket's latest date, and each FillTreatment call then dates the
 * claim with that date. Every fill takes its item-id from NextItemId before changing anything, and
 * then overwrites the claim date, so the last fill's date is the one that stays.
 */
#include "operations/request/treatment_elements.h"

#include <stdexcept>
#include <string>
#include <tuple>

#include "operations/request/exact_amounts.h"
#include "operations/request/tooth_codes.h"
#include "operations/request/treatment_list.h"
#include "util/text.h"

namespace vardbro {

namespace {

// Tuples compare field by field, so the year decides first and milliseconds last; for example, day
// 6 at 08:00 is later than day 2 at 23:59 because the day differs first.
auto Ordered(const DateTimeValue& value) {
  const LocalDateTime& t = value.local;
  return std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second, value.millisecond);
}

// Only the first line's claimid counts, and it is trimmed: " 777 " becomes "777". A blank claimid
// or an empty basket sets nothing and returns nullopt. The claim-id is set before LatestBasketDate
// runs, and LatestBasketDate can still throw on an unreadable line date.
template <class Claim>
std::optional<DateTimeValue> SetClaimIdFromBasket(const std::vector<BasketLine>& lines, Claim& request) {
  const std::string claimId(lines.empty() ? std::string_view() : Trim(lines.front().claimId));
  if (claimId.empty()) return std::nullopt;
  request.claimId = tanden::Decimal(claimId);
  const DateTimeValue latest = LatestBasketDate(lines);
  request.date = ClaimDateOf(latest);
  return latest;
}

template <class Claim>
void FillFromRow(ClaimLookups& lookups, const BasketLine& line, Claim& request,
                 const std::optional<DateTimeValue>& basketLatestDate) {
  // The element type comes from the claim's treatment vector, so this one template fills the
  // element type of either claim version.
  typename decltype(request.treatment)::value_type element;
  // Taken first, so a full list throws before the element or the claim date is touched.
  element.itemId = NextItemId(request.treatment);
  element.diagnosis = line.diagnosis;
  // A date that cannot be read leaves the claim date unset.
  const DateTimeValue claimDate = basketLatestDate ? *basketLatestDate : line.date.value_or(DateTimeValue{});
  // A blank FK code leaves treatment empty rather than whitespace.
  if (!Trim(line.fkCode).empty()) element.treatment = line.fkCode;
  // This overrides the previous step: the row's own code moves to alternate-treatment, and
  // treatment becomes the linked code looked up with the same claimDate that the claim is sent
  // with.
  if (line.alternative) {
    element.alternateTreatment = line.fkCode;
    element.treatment = lookups.LinkedTreatmentCode(element.diagnosis, line.fkCode, claimDate, line.kliniknr);
  }
  element.tooth = ToothCode(line.place);
  element.position = PositionCode(line.place);
  // Compile-time branch: only v4 elements get referral, so a v3 element keeps the field's default.
  if constexpr (kSendsReferral<decltype(element)>) element.referral = line.referral;
  // For example, a unit price of 1050 with a quantity of 2 gives 2100.
  element.price = tanden::Decimal(FormatCurrency(MultiplyAmounts(line.unitPrice, line.quantity)));
  // Set again for each element, so the last element's date wins.
  request.date = ClaimDateOf(claimDate);
  request.treatment.push_back(std::move(element));
}

template <class Claim>
void FillFromList(const CommandParameters& list, int index, Claim& request) {
  // For index 2, the keys read are diagnosis2, treatment2, tooth2 and so on.
  const std::string i = std::to_string(index);
  typename decltype(request.treatment)::value_type element;
  element.itemId = NextItemId(request.treatment);
  element.diagnosis = list.Value("diagnosis" + i);
  // A code that is named but left empty counts as not given.
  if (const std::string treatment = list.Value("treatment" + i); !Trim(treatment).empty()) {
    element.treatment = treatment;
  } else if (const std::string alternative = list.Value("alternate_treatment" + i); !Trim(alternative).empty()) {
    element.alternateTreatment = alternative;
  }
  // Upper-cased only, never checked against tooth codes: "uk" becomes "UK", and "53" stays "53".
  element.tooth = ToUpperLatin(list.Value("tooth" + i));
  element.position = ToUpperLatin(list.Value("position" + i));
  // Only exactly "T" gives true; an absent key or any other text gives false.
  if constexpr (kSendsReferral<decltype(element)>) element.referral = list.Value("referral" + i) == "T";
  const std::optional<DateTimeValue> date = ParseDateTime(list.Value("datum" + i));
  // An unreadable datum, such as month 13, clears a date that an earlier element set.
  request.date = date ? ClaimDateOf(*date) : tanden::Date{};
  // Taken as given text, with no recomputation: "650.00" stays "650.00".
  element.price = tanden::Decimal(list.Value("pris" + i));
  request.treatment.push_back(std::move(element));
}

}  // namespace

// Starts at the zero value, so an empty basket returns zero. Any null line date throws, even when
// other dates are readable.
DateTimeValue LatestBasketDate(const std::vector<BasketLine>& lines) {
  DateTimeValue latest;
  for (const BasketLine& line : lines) {
    if (!line.date)
      throw std::invalid_argument("The date (datum) of therapy " + std::to_string(line.uniknr) + " cannot be read");
    if (Ordered(*line.date) > Ordered(latest)) latest = *line.date;
  }
  return latest;
}

// The overloads below only fix the claim type for the templates above.
std::optional<DateTimeValue> SetBasketClaimId(const std::vector<BasketLine>& lines,
                                              tanden::FullClaimRequest3Type& request) {
  return SetClaimIdFromBasket(lines, request);
}

std::optional<DateTimeValue> SetBasketClaimId(const std::vector<BasketLine>& lines,
                                              tanden::FullClaimRequest4Type& request) {
  return SetClaimIdFromBasket(lines, request);
}

void FillTreatment(ClaimLookups& lookups, const BasketLine& line, tanden::FullClaimRequest3Type& request,
                   const std::optional<DateTimeValue>& basketLatestDate) {
  FillFromRow(lookups, line, request, basketLatestDate);
}

void FillTreatment(ClaimLookups& lookups, const BasketLine& line, tanden::FullClaimRequest4Type& request,
                   const std::optional<DateTimeValue>& basketLatestDate) {
  FillFromRow(lookups, line, request, basketLatestDate);
}

void FillTreatment(const CommandParameters& list, int index, tanden::FullClaimRequest3Type& request) {
  FillFromList(list, index, request);
}

void FillTreatment(const CommandParameters& list, int index, tanden::FullClaimRequest4Type& request) {
  FillFromList(list, index, request);
}

}  // namespace vardbro
