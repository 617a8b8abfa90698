/*
 * Records each treatment, tooth-code and position-code triple once and reports whether it was new.
 */
#include "operations/request/treatment_once.h"

#include "operations/request/tooth_codes.h"

namespace vardbro {

bool TreatmentOnce::First(int64_t uniknr, const ToothPlace& place) {
  return seen_.emplace(uniknr, ToothCode(place), PositionCode(place)).second;
}

}  // namespace vardbro
