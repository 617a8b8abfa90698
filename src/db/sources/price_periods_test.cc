#include "db/sources/price_periods.h"

#include <gtest/gtest.h>

#include "support/data_module_harness.h"

namespace vardbro {
namespace {

DateTimeValue Day(int year, int month, int day) { return {{year, month, day, 0, 0, 0}, 0}; }

// The demo clinic's periods: general 1 (2026), the clinic's own 2 (July to
// December 2026), an inactive general 3 (2025).

class PriceListTest : public testing::DemoClinicTest {};

TEST_F(PriceListTest, TheClinicsOwnPeriodStrictlyContainingTheDateComesFirst) {
  struct Case {
    int clinic;
    DateTimeValue date;
    int32_t period;
  };
  const Case cases[] = {
      {1, Day(2026, 11, 2), 2},   // own period preferred over the general one
      {1, Day(2026, 3, 1), 1},    // own period not yet begun: the general one
      {1, Day(2026, 7, 1), 1},    // own period begins that very day: not chosen
      {1, Day(2026, 12, 31), 0},  // both end that day: none
      {2, Day(2026, 11, 2), 1},   // another clinic: the general period
      {1, Day(2025, 6, 1), 0},    // only an inactive period
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(FormatDateTime(test.date) + " clinic " + std::to_string(test.clinic));
    EXPECT_EQ(PrisperiodForDate(*module_, test.clinic, test.date), test.period);
  }
}

TEST_F(PriceListTest, TheSameClinicAndDateAreAnsweredWithoutAskingTheDatabaseAgain) {
  EXPECT_EQ(PrisperiodForDate(*module_, 1, Day(2026, 11, 2)), 2);
  database_->Execute("UPDATE PRISPERIOD SET AKTIV = 'F' WHERE PRISPERIODNR = 2");
  EXPECT_EQ(PrisperiodForDate(*module_, 1, Day(2026, 11, 2)), 2);
  // Another date or clinic reads the periods again.
  EXPECT_EQ(PrisperiodForDate(*module_, 1, Day(2026, 11, 3)), 1);
  EXPECT_EQ(PrisperiodForDate(*module_, 1, Day(2026, 11, 2)), 1);
}

}  // namespace
}  // namespace vardbro
