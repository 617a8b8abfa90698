/*
 * Tests the amount texts both ways. A table of ten-thousandth units and their expected log text
 * checks the formatting. The parse checks accept only a point as the decimal separator, treat
 * blank text as not given, and reject everything else with a message that names the field.
 */
#include "db/writeback/amount_text.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vardbro {
namespace {

TEST(AmountTextTest, LogLinesShowAmountsInTheSwedishFormWithoutTheLocale) {
  // Units are ten-thousandths: 9'999'950 rounds up to 100 000 cents and so gains a thousands
  // group, while -49 rounds to zero and loses its sign.
  const std::pair<int64_t, const char*> cases[] = {{0, "0,00 kr"},
                                                   {12'345'000, "1 234,50 kr"},
                                                   {-500, "-0,05 kr"},
                                                   {49, "0,00 kr"},
                                                   {50, "0,01 kr"},
                                                   {-49, "0,00 kr"},
                                                   {9'999'950, "1 000,00 kr"},
                                                   {12'345'678'900, "1 234 567,89 kr"},
                                                   {10'000'000'000, "1 000 000,00 kr"}};
  for (const auto& [units, text] : cases) EXPECT_EQ(CurrencyText(Currency{units}), text) << units;
}

TEST(AmountTextTest, AnAmountTextIsReadWithAPointOrNotAtAll) {
  EXPECT_EQ(AmountFromText("1250.50", "x"), Currency{12'505'000});
  EXPECT_EQ(AmountFromText(" -3 ", "x"), Currency{-30'000});
  EXPECT_EQ(AmountWhenGiven("  ", "x"), std::nullopt);
  EXPECT_EQ(AmountWhenGiven("0", "x"), Currency{0});
  for (const char* text : {"", "1,5", "1 000", "12kr", "1e3", "0.00001"}) {
    EXPECT_THROW(AmountFromText(text, "claim amount"), std::invalid_argument) << text;
  }
  // Checks the exact message: the field name, the text in quotes, then the fixed phrase.
  try {
    AmountFromText("12,50", "claim amount of the visit");
    FAIL();
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "claim amount of the visit: \"12,50\" is not an amount");
  }
}

}  // namespace
}  // namespace vardbro
