#include "operations/patient/patient_list.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace vardbro {
namespace {

std::string Fields(const PatientListRow& row) {
  return row.personnr + "|" + row.fodelsedag + "|" + row.kon + "|" + row.kontrollnr + "|" + row.efternamn + "|" +
         row.fornamn + "|" + row.adress + "|" + row.postnr + "|" + row.ort;
}

TEST(PatientListTest, ALineGivesThePatientItDescribes) {
  struct Case {
    const char* name;
    const char* line;
    const char* patient;
  } cases[] = {
      {"an even eleventh digit is a woman", "1\t2\t3\t4\t195001011246 X\tAndersson, Anna Maria\tStorgatan 1\t11122\tStockholm\t",
       "19500101-1246|1950-01-01|K|1246|Andersson|Anna Maria|Storgatan 1|11122|Stockholm"},
      {"an odd eleventh digit is a man", "\t\t\t\t200212319876\tBerg, Olle\tBox 7\t41301\tGöteborg\textra\tmore",
       "20021231-9876|2002-12-31|M|9876|Berg|Olle|Box 7|41301|Göteborg"},
      {"a surname of two words keeps both", "\t\t\t\t195001011236\tvon Essen, Karl\tSlottet\t10012\tStockholm\t",
       "19500101-1236|1950-01-01|M|1236|von Essen|Karl|Slottet|10012|Stockholm"},
      {"the city is kept without a tab after it", "\t\t\t\t195001011236\tLind, Eva\tEkvägen 4\t75320\tUppsala",
       "19500101-1236|1950-01-01|M|1236|Lind|Eva|Ekvägen 4|75320|Uppsala"},
      {"a line that ends after the name", "\t\t\t\t195001011236\tLind, Eva", "19500101-1236|1950-01-01|M|1236|Lind|Eva|||"},
      {"a name without comma is the surname", "\t\t\t\t195001011236\tLind", "19500101-1236|1950-01-01|M|1236|Lind||||"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Fields(ParsePatientListLine(c.line)), c.patient) << c.name;
  }
}

TEST(PatientListTest, ALineWithoutPatientIsRefusedSayingWhy) {
  struct Case {
    const char* line;
    const char* reason;
  } cases[] = {
      {"\t\t\t\t195001011236", "the line has 5 fields; the identity number is the 5th and the name the 6th"},
      {"Svensson", "the line has 1 fields"},
      {"\t\t\t\t19500101-1236\tSvensson, Sven", "\"19500101-1236\" does not begin with a 12-digit personal identity number"},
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
  EXPECT_EQ(PatientListFileName(LocalDateTime{2017, 5, 2, 5, 45, 0}), "SPDORAL_20170502.txt");
  EXPECT_EQ(PatientListFileName(LocalDateTime{2026, 12, 31, 0, 0, 0}), "SPDORAL_20261231.txt");
}

}  // namespace
}  // namespace vardbro
