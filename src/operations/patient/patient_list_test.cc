/*
 * Tests ParsePatientListLine and PatientListFileName. The tables cover the fields of well-formed
 * lines, the birth date from ordinary and co-ordination numbers, the reasons given for lines
 * without a usable patient, and the daily file name.
 */
#include "operations/patient/patient_list.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace vardbro {
namespace {

// Joins the fields with '|' in a fixed order, so a row compares as one string and a mismatch shows
// every field.
std::string Fields(const PatientListRow& row) {
  return row.personnr + "|" + row.fodelsedag + "|" + row.kon + "|" + row.kontrollnr + "|" + row.efternamn + "|" +
         row.fornamn + "|" + row.adress + "|" + row.postnr + "|" + row.ort;
}

// In the first case the identity field "195001011246 X" carries text after the number: only the
// first twelve digits are used, and eleventh digit 4 gives K. Trailing tabs and extra fields are
// ignored, and a line ending after the name leaves address, postal code and city empty.
TEST(PatientListTest, ALineGivesThePatientItDescribes) {
  struct Case {
    const char* name;
    const char* line;
    const char* patient;
  } cases[] = {
      {"an even eleventh digit is a woman",
       "1\t2\t3\t4\t195001011246 X\tAndersson, Anna Maria\tStorgatan 1\t11122\tStockholm\t",
       "19500101-1246|1950-01-01|K|1246|Andersson|Anna Maria|Storgatan 1|11122|Stockholm"},
      {"an odd eleventh digit is a man", "\t\t\t\t200212319876\tBerg, Olle\tBox 7\t41301\tGöteborg\textra\tmore",
       "20021231-9876|2002-12-31|M|9876|Berg|Olle|Box 7|41301|Göteborg"},
      {"a surname of two words keeps both", "\t\t\t\t195001011236\tvon Essen, Karl\tSlottet\t10012\tStockholm\t",
       "19500101-1236|1950-01-01|M|1236|von Essen|Karl|Slottet|10012|Stockholm"},
      {"the city is kept without a tab after it", "\t\t\t\t195001011236\tLind, Eva\tEkvägen 4\t75320\tUppsala",
       "19500101-1236|1950-01-01|M|1236|Lind|Eva|Ekvägen 4|75320|Uppsala"},
      {"a line that ends after the name", "\t\t\t\t195001011236\tLind, Eva",
       "19500101-1236|1950-01-01|M|1236|Lind|Eva|||"},
      {"a name without comma is the surname", "\t\t\t\t195001011236\tLind", "19500101-1236|1950-01-01|M|1236|Lind||||"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Fields(ParsePatientListLine(c.line)), c.patient) << c.name;
  }
}

// A co-ordination number (day of birth + 60) is kept as given and gives the
// real birth date; a day that is no day of that month is refused either way.
TEST(PatientListTest, TheIdentityNumberGivesTheBirthDateAlsoForACoordinationNumber) {
  // Worked cases: day 61 becomes 61 − 60 = 1, and 91 becomes 31. Day 60 is not above 60, so it
  // stays 60 and is refused. Day 92 becomes 32 and is refused, and 89 in 2001 becomes 29 February
  // of a year without it.
  struct Case {
    const char* identity;
    const char* personnrAndBirthDate;  // nullptr: refused
  } cases[] = {
      {"195001011236", "19500101-1236|1950-01-01"},
      {"195001611236", "19500161-1236|1950-01-01"},  // co-ordination: 61 is the 1st
      {"198512912389", "19851291-2389|1985-12-31"},  // the highest co-ordination day
      {"200002292384", "20000229-2384|2000-02-29"},  // leap year
      {"200002892384", "20000289-2384|2000-02-29"},  // leap year, co-ordination
      {"200102292384", nullptr},                     // 29 February of a year without it
      {"200102892384", nullptr},                     // the same as a co-ordination number
      {"195001921236", nullptr},                     // day 92: 32 once 60 is taken off
      {"195001601236", nullptr},                     // day 00 + 60
      {"195001001236", nullptr},                     // day 00
      {"195001321236", nullptr},                     // day 32: neither kind
      {"195004611236", "19500461-1236|1950-04-01"},
      {"195004911236", nullptr},  // 31 April as a co-ordination number
  };
  for (const Case& c : cases) {
    // The identity is the fifth field and a valid name the sixth, so only the identity varies
    // between cases.
    const std::string line = std::string("\t\t\t\t") + c.identity + "\tLind, Eva";
    if (c.personnrAndBirthDate == nullptr) {
      EXPECT_THROW(ParsePatientListLine(line), std::invalid_argument) << c.identity;
      continue;
    }
    // Caught so that an unexpected refusal reports the identity and its message instead of ending
    // the test.
    try {
      const PatientListRow row = ParsePatientListLine(line);
      EXPECT_EQ(row.personnr + "|" + row.fodelsedag, c.personnrAndBirthDate) << c.identity;
    } catch (const std::invalid_argument& error) {
      ADD_FAILURE() << c.identity << " refused: " << error.what();
    }
  }
}

// The reason must prefix the message. "19501301123" has only eleven digits, "195013011236" has
// month 13, and an empty field is quoted as "".
TEST(PatientListTest, ALineWithoutPatientIsRefusedSayingWhy) {
  struct Case {
    const char* line;
    const char* reason;
  } cases[] = {
      {"\t\t\t\t195001011236", "the line has 5 fields; the identity number is the 5th and the name the 6th"},
      {"Svensson", "the line has 1 fields"},
      {"\t\t\t\t19500101-1236\tSvensson, Sven",
       "\"19500101-1236\" does not begin with a 12-digit personal identity number"},
      {"\t\t\t\t19501301123\tSvensson, Sven", "\"19501301123\" does not begin"},
      {"\t\t\t\t195013011236\tSvensson, Sven", "\"195013011236\" does not begin"},
      {"\t\t\t\t\tSvensson, Sven", "\"\" does not begin"},
  };
  for (const Case& c : cases) {
    try {
      ParsePatientListLine(c.line);
      ADD_FAILURE() << "accepted: " << c.line;
    } catch (const std::invalid_argument& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with(c.reason)) << error.what();
    }
  }
}

TEST(PatientListTest, TheFileOfADayIsNamedByItsDigits) {
  // The time of day plays no part in the name.
  EXPECT_EQ(PatientListFileName(LocalDateTime{2017, 5, 2, 5, 45, 0}), "SPDORAL_20170502.txt");
  EXPECT_EQ(PatientListFileName(LocalDateTime{2026, 12, 31, 0, 0, 0}), "SPDORAL_20261231.txt");
}

}  // namespace
}  // namespace vardbro
