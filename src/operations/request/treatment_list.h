#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "db/query/field_value.h"
#include "tanden/model/shared_types.h"
#include "tanden/model/values.h"

// What every treatment element of a request shares: the limit of the list,
// the running item-id, and the claim date as a message date.
namespace vardbro {

// FK takes at most this many treatment elements in one request.
inline constexpr size_t kMaxTreatmentElements = 100;

// A request would need more treatment elements than FK takes. Raised rather
// than leaving a treatment out: a claim must never go to FK without one of
// its treatments.
class TooManyTreatments : public std::length_error {
 public:
  TooManyTreatments();
};

// Throws TooManyTreatments when `list` is full; otherwise the item-id of the
// next element ("1" for the first).
template <class Treatment>
std::string NextItemId(const std::vector<Treatment>& list) {
  if (list.size() >= kMaxTreatmentElements) throw TooManyTreatments();
  return std::to_string(list.size() + 1);
}

// Whether an element of this type sends referral: only the v4 claim's does
// (the v3 claim element has the field, but the v3 claim does not send it).
template <class Treatment>
inline constexpr bool kSendsReferral = std::is_same_v<Treatment, tanden::Treatment4>;

// The calendar day of a date read from the database; an unset date (year 0,
// which no message can carry) for the zero date that NULL reads as.
tanden::Date ClaimDateOf(const DateTimeValue& value);

}  // namespace vardbro
