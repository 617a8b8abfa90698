/*
 * Checks the wire forms of dates, decimals, booleans and enumeration letters, each against samples
 * that must be accepted and samples that must be rejected.
 */
#include "tanden/model/values.h"

#include <gtest/gtest.h>

#include "tanden/model/enumerations.h"

namespace vardbro::tanden {
namespace {

TEST(DateTest, ReadsCalendarDaysWithOrWithoutATimeZone) {
  EXPECT_EQ(ParseDate("2024-02-29"), (Date{2024, 2, 29}));
  EXPECT_EQ(ParseDate("2023-12-31Z"), (Date{2023, 12, 31}));
  EXPECT_EQ(ParseDate("2023-01-05+01:00"), (Date{2023, 1, 5}));
  // Rejected: 29 February in a non-leap year, months 13 and 0, 31 April, a short field, a time
  // part, a zone without a colon, empty text and year zero.
  for (const char* text : {"2023-02-29", "2024-13-01", "2024-00-10", "2024-04-31", "2024-1-05", "20240105",
                           "2024-01-05T10:00:00", "2024-01-05+0100", "", "0000-01-01"}) {
    EXPECT_EQ(ParseDate(text), std::nullopt) << text;
  }
}

TEST(DateTest, IsWrittenWithFourDigitYearAndTwoDigitMonthAndDay) {
  EXPECT_EQ(FormatDate({987, 3, 4}), "0987-03-04");
  EXPECT_TRUE(IsValidDate({987, 3, 4}));
  // A default Date has every field zero and is invalid.
  EXPECT_FALSE(IsValidDate({}));
  EXPECT_FALSE(IsValidDate({2024, 1, 257}));  // no wrap-around into a valid day
  EXPECT_FALSE(IsValidDate({2024, -255, 1}));
}

TEST(DecimalTest, AcceptsWhatASchemaCallsADecimal) {
  for (const char* text : {"0", "-12", "+7", "1250.50", ".5", "5.", "00012"}) EXPECT_TRUE(IsDecimalText(text)) << text;
  // IsDecimalText trims nothing, so " 12" fails.
  for (const char* text : {"", "-", ".", "1,5", "1.2.3", "1e3", " 12", "12 kr"}) {
    EXPECT_FALSE(IsDecimalText(text)) << text;
  }
}

TEST(BooleanTest, ReadsBothLexicalFormsAndWritesWords) {
  EXPECT_EQ(ParseBoolean("true"), true);
  EXPECT_EQ(ParseBoolean("1"), true);
  EXPECT_EQ(ParseBoolean("false"), false);
  EXPECT_EQ(ParseBoolean("0"), false);
  // Matching is case-sensitive.
  EXPECT_EQ(ParseBoolean("TRUE"), std::nullopt);
  EXPECT_EQ(FormatBoolean(true), "true");
  EXPECT_EQ(FormatBoolean(false), "false");
}

TEST(EnumerationTest, LettersFollowTheDeclaredOrder) {
  EXPECT_EQ(Letter(PASTBStatusType::D), "D");
  // The same letter stands at different positions in different enumerations (1 and 4), following
  // each type's declared order.
  EXPECT_EQ(static_cast<int>(*FromLetter<PASTBStatusType>("D")), 1);
  EXPECT_EQ(static_cast<int>(*FromLetter<ClaimItemStatusType>("D")), 4);
  EXPECT_EQ(FromLetter<ValidateClaimItemStatusType>("A"), std::nullopt);
  // An out-of-range value has no letter; the enumeration codec turns that empty letter into
  // UnwritableValue.
  EXPECT_EQ(Letter(static_cast<Gender>(7)), "");
}

}  // namespace
}  // namespace vardbro::tanden
