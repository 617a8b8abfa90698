/*
 * Tests the exact arithmetic on amounts in ten-thousandths of a krona. DivideRoundingHalfToEven
 * divides integers and sends exact halves to the even neighbour. MultiplyAmounts multiplies two
 * amounts and scales the result back to ten-thousandths. PlanTreatmentPrice combines the two to
 * price a plan treatment by its share of the price list's time.
 */
#include "operations/request/exact_amounts.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "operations/request/plan_treatment.h"

namespace vardbro {
namespace {

// Builds an amount in ten-thousandths of a krona, so Kronor(12, 3450) is 123450 units, that is
// 12.3450 kr.
Currency Kronor(int64_t whole, int64_t tenThousandths = 0) { return Currency{whole * 10000 + tenThousandths}; }

// Only exact halves go to even: 5/2 = 2.5 gives 2 and 7/2 = 3.5 gives 4. Other quotients round to
// the nearest: 11/4 = 2.75 gives 3 and 9/4 = 2.25 gives 2. Signs are symmetric, and 5/-2 gives the
// same -2 as -5/2.
TEST(ExactAmountsTest, DivisionRoundsHalvesToTheEvenNumber) {
  struct Case {
    int64_t numerator, denominator, expected;
  } cases[] = {
      {5, 2, 2},    {7, 2, 4}, {-5, 2, -2}, {-7, 2, -4}, {10, 4, 2},  {11, 4, 3},
      {-11, 4, -3}, {9, 4, 2}, {1, 3, 0},   {2, 3, 1},   {5, -2, -2}, {0, 7, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DivideRoundingHalfToEven(c.numerator, c.denominator), c.expected) << c.numerator << "/" << c.denominator;
  }
  // A zero denominator is refused with an exception.
  EXPECT_THROW(DivideRoundingHalfToEven(1, 0), std::invalid_argument);
  EXPECT_EQ(MultiplyAmounts(Kronor(1050), Kronor(3)), Kronor(3150));
  EXPECT_EQ(MultiplyAmounts(Kronor(0, 3), Kronor(0, 5)), Kronor(0, 0));  // 0.000015 → 0.0000
  // 12.3450 × 2.5000 = 30.8625 exactly, so no rounding takes place.
  EXPECT_EQ(MultiplyAmounts(Kronor(12, 3450), Kronor(2, 5000)), Kronor(30, 8625));
}

TEST(ExactAmountsTest, APlanTreatmentIsPricedByItsTime) {
  struct Case {
    Currency price, labShare, minutes, listMinutes;
    // expected is whole kronor, not ten-thousandths like the other fields.
    int64_t expected;
  } cases[] = {
      {Kronor(850), {}, Kronor(30), Kronor(60), 425},           // half the time, half the price, exactly
      {Kronor(1000), Kronor(1200), Kronor(30), Kronor(60), 0},  // the lab's share exceeds the price
      {Kronor(5), {}, Kronor(1), Kronor(2), 2},                 // 2.5 → 2
      {Kronor(7), {}, Kronor(1), Kronor(2), 4},                 // 3.5 → 4
      {Kronor(1000), Kronor(100), Kronor(20), Kronor(60), 300},
      {Kronor(100), {}, Kronor(1), Kronor(3), 33},           // 33.33…
      {Kronor(995, 5000), {}, Kronor(45), Kronor(45), 996},  // 995.50 → 996
      {Kronor(994, 5000), {}, Kronor(45), Kronor(45), 994},  // 994.50 → 994
      {Kronor(850), {}, {}, Kronor(60), 0},                  // no time
  };
  // 850 × 30 ÷ 60 = 425. A lab share of 1200 above a price of 1000 makes the numerator negative,
  // so the price is 0. 995.5 rounds up to the even 996 and 994.5 rounds down to 994. Zero minutes
  // gives 0 rather than an error.
  for (const Case& c : cases) {
    EXPECT_EQ(PlanTreatmentPrice(c.price, c.labShare, c.minutes, c.listMinutes), c.expected)
        << FormatCurrency(c.price) << " " << FormatCurrency(c.labShare) << " " << FormatCurrency(c.minutes) << "/"
        << FormatCurrency(c.listMinutes);
  }
  // Only the list's time is checked for zero, because it is the divisor.
  EXPECT_THROW(PlanTreatmentPrice(Kronor(850), {}, Kronor(30), Kronor(0)), std::invalid_argument);
}

}  // namespace
}  // namespace vardbro
