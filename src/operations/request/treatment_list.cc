/*
 * Builds the too-many-treatments message from the limit and reduces a database date-time to the
 * claim's calendar day.
 */
#include "operations/request/treatment_list.h"

namespace vardbro {

TooManyTreatments::TooManyTreatments()
    : std::length_error("Ärendet har fler än " + std::to_string(kMaxTreatmentElements) +
                        " terapier som ska skickas till Försäkringskassan, men högst " +
                        std::to_string(kMaxTreatmentElements) + " terapier kan skickas i ett ärende.") {}

tanden::Date ClaimDateOf(const DateTimeValue& value) {
  // Only the exact zero value maps to the unset date; otherwise the time of day is dropped.
  if (value == DateTimeValue{}) return {};
  return tanden::Date{value.local.year, value.local.month, value.local.day};
}

}  // namespace vardbro
