/*
 * Checks the row readers against rows made from literal SELECT statements. The cases cover fields
 * found whatever their case, missing columns taking their fallbacks, NULLs reading as zero or
 * empty, and a required column that throws when it is absent.
 */
#include "db/sources/source_row_reading.h"

#include <gtest/gtest.h>

#include "db/sources/literal_row_suite.h"

namespace vardbro {
namespace {

// Rows of any source query: the fields are looked up without regard to case
// and may be missing.
using SourceRowReadingTest = testing::LiteralRowSuite;

TEST_F(SourceRowReadingTest, WhereOnTheTeethIsReadFromWhateverTheQuerySelects) {
  struct Case {
    const char* select;
    const char* expected;  // tandnamn|tandpos|tpttandnr|tpttandpos|KAKNR ("-" when not selected)
  } cases[] = {
      {"SELECT '53' AS TANDNAMN, 53 AS TANDPOS, 1 AS KAKNR, 16 AS TPTTANDNR, 16 AS TPTTANDPOS", "53|53|16|16|1"},
      {"SELECT 'ok' AS tandnamn, 0 AS tandpos, NULL AS kaknr, NULL AS tpttandnr, NULL AS tpttandpos", "ok|0|||"},
      {"SELECT NULL AS tandnamn, NULL AS tandpos, 'UK' AS KAKNR, 16 AS tpttandnr, 16 AS tpttandpos", "||16|16|UK"},
      {"SELECT 26 AS tpttandnr, 26 AS tpttandpos", "||26|26|-"},
  };
  // Each expected string joins the five values with '|'. The jaw prints '-' only when KAKNR is
  // absent, and a NULL KAKNR prints as empty. The numeric 1 and the text 'UK' show that KAKNR is
  // kept as stored.
  for (const Case& c : cases) {
    const ToothPlace place = ReadToothPlace(Row(c.select));
    EXPECT_EQ(place.toothName + "|" + place.toothPosition + "|" + place.treatmentTooth + "|" + place.treatmentPosition +
                  "|" + (place.jaw ? place.jaw->AsString() : "-"),
              c.expected)
        << c.select;
  }
  // A NULL jaw is a selected jaw that names none.
  const ToothPlace nullJaw = ReadToothPlace(Row("SELECT NULL AS KAKNR"));
  // ASSERT rather than EXPECT, because dereferencing jaw below would be invalid if it were
  // nullopt.
  ASSERT_TRUE(nullJaw.jaw);
  EXPECT_TRUE(nullJaw.jaw->IsNull());
}

TEST_F(SourceRowReadingTest, UsageFieldsAreReadWhenSelectedAndTrimmed) {
  // The ' T ' value checks that IsYes trims, ' 42 ' checks that STBKOD is trimmed, and the
  // lowercase highcostreset checks that lookup ignores case.
  const ClaimUsage full = ReadClaimUsage(
      Row("SELECT 'T' AS highcostreset, ' T ' AS IGNORE_ABOMANG, CAST(500.50 AS decimal(10,2)) AS USED_STB_AMOUNT, "
          "' 42 ' AS STBKOD, NULL AS BEHSTBKOD, 'F' AS CHECKUSAGE, 1001 AS PATIENTNR, NULL AS LOPNR"));
  EXPECT_TRUE(full.highCostReset);
  EXPECT_TRUE(full.disregardSubscription);
  EXPECT_EQ(full.stbAmount, ParseCurrency("500.5"));
  EXPECT_EQ(full.stbCode, "42");
  EXPECT_EQ(full.treatmentStbCode, "");
  EXPECT_EQ(full.chequesUsed, FieldValue::Text("F"));
  EXPECT_EQ(full.patient, 1001);
  EXPECT_EQ(full.registration, 0);  // NULL reads 0

  // Only USED_STB_AMOUNT is selected, and it is NULL. It reads as a zero amount, not nullopt,
  // while every other member takes its not-selected default.
  const ClaimUsage none = ReadClaimUsage(Row("SELECT NULL AS USED_STB_AMOUNT"));
  EXPECT_FALSE(none.highCostReset);
  EXPECT_FALSE(none.disregardSubscription);
  EXPECT_EQ(none.stbAmount, Currency{});
  EXPECT_TRUE(none.chequesUsed.IsNull());
  EXPECT_FALSE(none.patient);
  EXPECT_FALSE(none.registration);
  // With USED_STB_AMOUNT not selected at all, stbAmount stays nullopt, unlike the selected NULL
  // above.
  EXPECT_FALSE(ReadClaimUsage(Row("SELECT 1 AS X")).stbAmount);
}

TEST_F(SourceRowReadingTest, ThePatientKeyNeedsBothColumns) {
  // A selected NULL FOREIGN_ID reads as empty text. Leaving the column out throws
  // std::invalid_argument, because ReadPatientKey reads through FieldByName.
  const PatientKey key = ReadPatientKey(Row("SELECT '19500101-1236' AS personnr, NULL AS foreign_id"));
  EXPECT_EQ(key.personnr, "19500101-1236");
  EXPECT_EQ(key.foreignId, "");
  EXPECT_THROW(ReadPatientKey(Row("SELECT '19500101-1236' AS personnr")), std::invalid_argument);
}

}  // namespace
}  // namespace vardbro
