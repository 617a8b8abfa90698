/*
 * Tests CanonicalWholeNumber on literal texts. It then tests the therapy-code lookup against the
 * demo clinic's database along both paths: with price-period mappings, and with the general
 * mapping after periodMappingsExist is switched off.
 */
#include "db/sources/therapy_codes.h"

#include <gtest/gtest.h>

#include "support/data_module_harness.h"

namespace vardbro {
namespace {

TEST(CanonicalWholeNumberTest, ReadsWholeNumbersAsSqlServerConvertsText) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"3041", "3041"},      {" 042 ", "42"},       {"+42", "42"},         {"-007", "-7"},
      {"000", "0"},          {"-0", "0"},           {"", std::nullopt},    {"+", std::nullopt},
      {"K02", std::nullopt}, {"4.5", std::nullopt}, {"1 2", std::nullopt}, {"1 OR 1=1", std::nullopt},
  };
  // Each failure prints the input in quotes, so the blank cases stay visible.
  for (const auto& [text, expected] : cases) EXPECT_EQ(CanonicalWholeNumber(text), expected) << '"' << text << '"';
}

class TherapyCodeTest : public testing::DemoClinicTest {};

// The demo maps diagnosis 3041 with FK code 302 to therapy 301, generally and
// in the clinic's own period 2.
TEST_F(TherapyCodeTest, TheMappingOfTheClinicsPeriodOnTheDate) {
  const DateTimeValue inOwnPeriod{{2026, 11, 2, 0, 0, 0}, 0};
  const DateTimeValue inGeneralPeriod{{2026, 3, 1, 0, 0, 0}, 0};
  // This test relies on the demo having period mappings, and ASSERT stops it if there are none.
  ASSERT_TRUE(module_->periodMappingsExist);
  EXPECT_EQ(GetICD10TerapiKod(*module_, "3041", "302", inOwnPeriod, 1), "301");
  // The same codes on a date outside the clinic's period 2 give empty, which shows the date
  // chooses the period.
  EXPECT_EQ(GetICD10TerapiKod(*module_, "3041", "302", inGeneralPeriod, 1), "");
  EXPECT_EQ(GetICD10TerapiKod(*module_, "3041", "999", inOwnPeriod, 1), "");
  // Quotes in a code are data, not statement text.
  EXPECT_EQ(GetICD10TerapiKod(*module_, "3041' OR '1'='1", "302", inOwnPeriod, 1), "");
  // Both quote cases return empty because the codes are bound as values, so the quoted text is
  // compared as data.
  EXPECT_EQ(GetICD10TerapiKod(*module_, "3041", "302' OR '1'='1", inOwnPeriod, 1), "");
}

TEST_F(TherapyCodeTest, WithoutPeriodMappingsTheDiagnosisCodeIsComparedAsANumber) {
  // Clearing the flag sends the lookup down the general ICD10TERAPI path.
  module_->periodMappingsExist = false;
  // The '0042' row should match '42' and ' +042 ' as numbers. The 'K02' row never matches, since
  // its code is not a whole number.
  database_->Execute(
      "INSERT INTO ICD10TERAPI (DIAGNOSKOD, ALTERNATIVKOD, TERAPIKOD) VALUES"
      " ('K02', '501', '601'), ('0042', '501', '502')");
  const DateTimeValue anyDay{{2026, 11, 2, 0, 0, 0}, 0};
  struct Case {
    const char* diagnosis;
    const char* fkCode;
    const char* therapy;
  };
  // '4.2E1' and '42 OR 1=1' are not read as whole numbers, so they return empty without comparing
  // any row.
  const Case cases[] = {
      {"3041", "302", "301"}, {"42", "501", "502"}, {" +042 ", "501", "502"},
      {"K02", "501", ""},     {"4.2E1", "501", ""}, {"42 OR 1=1", "501", ""},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(GetICD10TerapiKod(*module_, test.diagnosis, test.fkCode, anyDay, 1), test.therapy) << test.diagnosis;
  }
}

}  // namespace
}  // namespace vardbro
