/*
 * Exact currency arithmetic: a 128-bit division rounded half to even, and a Currency product built
 * on it.
 */
#include "operations/request/exact_amounts.h"

#include <limits>
#include <stdexcept>

namespace vardbro {

int64_t DivideRoundingHalfToEven(Int128 numerator, Int128 denominator) {
  if (denominator == 0) throw std::invalid_argument("division by zero");
  // Moving the sign to the numerator keeps the denominator positive, which the floor step and the
  // half comparison below rely on.
  if (denominator < 0) {
    numerator = -numerator;
    denominator = -denominator;
  }
  Int128 quotient = numerator / denominator;  // truncated toward zero
  Int128 remainder = numerator % denominator;
  if (remainder < 0) {  // floor division, so that the remainder is never negative
    quotient -= 1;
    remainder += denominator;
  }
  const Int128 twice = remainder * 2;
  // 5/2 gives q 2 r 1, an exact half with q even, so 2; 7/2 gives q 3, odd, so 4; -5/2 floors to q
  // -3 r 1, odd, so -2.
  if (twice > denominator || (twice == denominator && quotient % 2 != 0)) quotient += 1;
  if (quotient > std::numeric_limits<int64_t>::max() || quotient < std::numeric_limits<int64_t>::min()) {
    throw std::overflow_error("amount out of range");
  }
  return static_cast<int64_t>(quotient);
}

Currency MultiplyAmounts(Currency a, Currency b) {
  // Both factors are in ten-thousandths, so the product is divided by 10000 once: 412.50 × 2 is
  // 4125000 × 20000 / 10000 = 8250000 units, or 825.
  return Currency{DivideRoundingHalfToEven(static_cast<Int128>(a.units) * b.units, 10000)};
}

}  // namespace vardbro
