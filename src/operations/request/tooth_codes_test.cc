#include "operations/request/tooth_codes.h"

#include <gtest/gtest.h>

#include "operations/request/literal_row_suite.h"

namespace vardbro {
namespace {

TEST(ToothCodesTest, ACodeIsTwoCharactersAndAPrimaryToothBecomesThePermanentOneInItsPlace) {
  struct Case {
    const char* code;
    const char* expected;
  } cases[] = {
      {"53", "13"}, {"55", "15"}, {"85", "45"}, {"51", "11"}, {"50", "50"}, {"16", "16"},
      {"5", "NA"},  {"", "NA"},   {"123", "NA"}, {"\xC3\x96K", "\xC3\x96K"},  // "ÖK": two characters, three bytes
      {"UK", "UK"}, {"NA", "NA"}, {"\xC3\x96", "NA"},                          // "Ö" alone is one character
  };
  for (const Case& c : cases) EXPECT_EQ(NormaliseToothCode(c.code), c.expected) << '"' << c.code << '"';
}

TEST(ToothCodesTest, TheJawOfAJawTreatment) {
  EXPECT_EQ(JawCode(FieldValue::Integer(1)), "\xC3\x96K");
  EXPECT_EQ(JawCode(FieldValue::Integer(2)), "UK");
  EXPECT_EQ(JawCode(FieldValue::Integer(0)), std::nullopt);
  EXPECT_EQ(JawCode(FieldValue::Integer(-1)), std::nullopt);
  EXPECT_EQ(JawCode(FieldValue()), std::nullopt);
  EXPECT_EQ(JawCode(FieldValue::Text(" 1 ")), "\xC3\x96K");
  EXPECT_EQ(JawCode(FieldValue::Text("")), std::nullopt);
  // Registrations that name the jaw instead of numbering it.
  EXPECT_EQ(JawCode(FieldValue::Text("uk")), "UK");
  EXPECT_EQ(JawCode(FieldValue::Text("\xC3\xB6k")), "\xC3\x96K");
  EXPECT_EQ(JawCode(FieldValue::Text("OK")), "\xC3\x96K");
  EXPECT_THROW(JawCode(FieldValue::Text("XK")), std::invalid_argument);
}

TEST(ToothCodesTest, UpperCaseCoversTheSwedishLetters) {
  EXPECT_EQ(ToUpperLatin("\xC3\xA5\xC3\xA4\xC3\xB6 abc \xC3\xB7"), "\xC3\x85\xC3\x84\xC3\x96 ABC \xC3\xB7");
}

// Rows of any source query: the fields are looked up without regard to case
// and may be missing.
using ToothCodeRowsTest = testing::LiteralRowSuite;

TEST_F(ToothCodeRowsTest, TheToothNameWinsThenTheJawThenTheTreatmentsOwnTooth) {
  struct Case {
    const char* select;
    const char* tooth;
    const char* position;
  } cases[] = {
      // A registered tooth: its name and position, whatever the jaw says.
      {"SELECT '53' AS TANDNAMN, 53 AS TANDPOS, 1 AS KAKNR, 16 AS TPTTANDNR, 16 AS TPTTANDPOS", "13", "13"},
      {"SELECT 'ok' AS tandnamn, 0 AS tandpos, NULL AS kaknr, NULL AS tpttandnr, NULL AS tpttandpos", "OK", "NA"},
      // A jaw treatment without a tooth.
      {"SELECT '' AS tandnamn, NULL AS tandpos, 1 AS KAKNR, NULL AS tpttandnr, NULL AS tpttandpos", "\xC3\x96K",
       "\xC3\x96K"},
      {"SELECT NULL AS tandnamn, NULL AS tandpos, 2 AS KAKNR, 16 AS tpttandnr, 16 AS tpttandpos", "UK", "UK"},
      // No jaw: the treatment's own tooth, "NA" when it has none.
      {"SELECT NULL AS tandnamn, NULL AS tandpos, 0 AS KAKNR, 53 AS tpttandnr, 5 AS tpttandpos", "13", "NA"},
      {"SELECT NULL AS tandnamn, NULL AS tandpos, NULL AS KAKNR, NULL AS tpttandnr, NULL AS tpttandpos", "NA", "NA"},
      // A query without the tooth name or the jaw.
      {"SELECT 26 AS tpttandnr, 26 AS tpttandpos", "26", "26"},
      {"SELECT 'x5' AS tpttandnr, 'ab' AS tpttandpos", "X5", "AB"},
  };
  for (const Case& c : cases) {
    TNVAdoQuery& row = Row(c.select);
    EXPECT_EQ(ToothCode(row), c.tooth) << c.select;
    EXPECT_EQ(PositionCode(row), c.position) << c.select;
  }
}

}  // namespace
}  // namespace vardbro
