#pragma once

#include <cstdint>

#include "db/query/field_value.h"

// Amount arithmetic without binary floating point: amounts are Currency
// (ten-thousandths), intermediate products 128-bit.
namespace vardbro {

// GCC's 128-bit integer (__extension__ keeps -Wpedantic quiet about it).
__extension__ typedef __int128 Int128;

// numerator / denominator rounded to the nearest whole number, halves to the
// even one. Throws std::invalid_argument when the denominator is 0 and
// std::overflow_error when the result does not fit 64 bits.
int64_t DivideRoundingHalfToEven(Int128 numerator, Int128 denominator);

// a × b, rounded to ten-thousandths (halves to even).
Currency MultiplyAmounts(Currency a, Currency b);

}  // namespace vardbro
