/*
 * Checks FieldValue conversions against expected text and numbers. It covers NULL defaults,
 * currency formatting with a sign and trimmed zeros, halves-to-even rounding, dates with and
 * without a time, boolean words, and rejection of unparsable text and over-precise amounts.
 */
#include "db/query/field_value.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vardbro {
namespace {

TEST(FieldValue, ConvertsAsThePracticeApplicationsDo) {
  EXPECT_EQ(FieldValue().AsString(), "");
  EXPECT_EQ(FieldValue().AsInteger(), 0);
  EXPECT_EQ(FieldValue().AsDateTime(), DateTimeValue{});
  // 123500 ten-thousandths prints as 12.35, and 20000 prints as "2" with no fraction at all.
  EXPECT_EQ(FieldValue::Money(Currency{123'500}).AsString(), "12.35");
  EXPECT_EQ(FieldValue::Money(Currency{-1}).AsString(), "-0.0001");
  EXPECT_EQ(FieldValue::Money(Currency{20'000}).AsString(), "2");
  EXPECT_EQ(FieldValue::Float(0.5).AsString(), "0.5");
  EXPECT_EQ(FieldValue::Text(" 42 ").AsInteger(), 42);
  EXPECT_EQ(FieldValue::Text("12.5").AsCurrency(), Currency{125'000});
  // 2.5 and 3.5 both go to their even neighbours, 2 and 4.
  EXPECT_EQ(FieldValue::Float(2.5).AsInteger(), 2);  // halves to even
  EXPECT_EQ(FieldValue::Float(3.5).AsInteger(), 4);
  EXPECT_EQ(FieldValue::DateTime({{2024, 2, 29, 0, 0, 0}, 0}).AsString(), "2024-02-29");
  EXPECT_EQ(FieldValue::DateTime({{2024, 2, 29, 7, 5, 9}, 0}).AsString(), "2024-02-29 07:05:09");
  EXPECT_EQ(FieldValue::Text("2024-02-29 07:05:09.120").AsDateTime(), (DateTimeValue{{2024, 2, 29, 7, 5, 9}, 120}));
  EXPECT_TRUE(FieldValue::Text("T").AsBoolean());
  EXPECT_FALSE(FieldValue::Text("F").AsBoolean());
  EXPECT_THROW(FieldValue::Text("abc").AsInteger(), std::invalid_argument);
  EXPECT_THROW(FieldValue::Text("2024-13-01").AsDateTime(), std::invalid_argument);
  EXPECT_FALSE(ParseCurrency("1.23456"));
  EXPECT_EQ(ParseCurrency("-7.10"), Currency{-71'000});
}

}  // namespace
}  // namespace vardbro
