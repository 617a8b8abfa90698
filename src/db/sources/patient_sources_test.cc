/*
 * Checks against the demo patients that the registration request takes the identity, country,
 * names and birth date. It also checks that a missing record or birth date throws an error naming
 * the patient. Finally it checks that the teeth count gives the newest row, zeros, or the reply
 * asking for the count.
 */
#include "db/sources/patient_sources.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "support/data_module_harness.h"

namespace vardbro {
namespace {

// The demo's patients: Sven 1001 and Karin 1002 (Swedish, Karin with an empty
// foreign id), Ola 1003 (Norwegian, foreign id only), Lisa 1004 (no birth
// date, no country).
using PatientSourcesTest = testing::DemoClinicTest;

TEST_F(PatientSourcesTest, TheRegistrationRequestTakesThePatientsIdentityCountryNamesAndBirthDate) {
  struct Case {
    int32_t patient;
    std::string identity, country, surname, name;
    tanden::Date born;
  };
  // Karin's empty FOREIGN_ID falls back to her PERSONNR, while Ola's foreign id is used with
  // country NO.
  const Case cases[] = {
      {1001, "195001011236", "SE", "Svensson", "Sven", {1950, 1, 1}},
      {1002, "198506152389", "SE", "Lind", "Karin", {1985, 6, 15}},
      {1003, "NO01019012345", "NO", "Nordmann", "Ola", {1990, 1, 1}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.patient);
    OpenPatient(*module_, test.patient);
    tanden::RegisterPatientRequestType request;
    FillRegistrationPatient(*module_, request);
    EXPECT_EQ(request.foreignIdentityNumber, test.identity);
    EXPECT_EQ(request.country, test.country);
    EXPECT_EQ(request.surname, test.surname);
    EXPECT_EQ(request.name, test.name);
    EXPECT_EQ(request.birthDate, test.born);
    ClosePatient(*module_);
  }
}

TEST_F(PatientSourcesTest, APatientWithoutBirthDateOrRecordIsAnErrorNamingThePatient) {
  // Patient 1004 has a record but no birth date, and 9999 has no record. Both errors must contain
  // "patient <number>".
  for (int32_t patient : {1004, 9999}) {
    OpenPatient(*module_, patient);
    tanden::RegisterPatientRequestType request;
    try {
      FillRegistrationPatient(*module_, request);
      ADD_FAILURE() << patient << " filled";
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find("patient " + std::to_string(patient)), std::string::npos)
          << error.what();
    }
  }
  // After ClosePatient the query is inactive, so filling throws even though a patient was opened
  // before.
  ClosePatient(*module_);
  tanden::RegisterPatientRequestType request;
  EXPECT_THROW(FillRegistrationPatient(*module_, request), std::runtime_error);
}

TEST_F(PatientSourcesTest, TheLatestTeethCountOrZerosOrTheReplyAskingForIt) {
  std::string total = "x";
  std::string untreated = "x";
  // Patient 1001 has two counts; Last picks the row with the later date.
  EXPECT_EQ(GetAntalTander(*module_, 1001, nullptr, total, untreated), 2);
  EXPECT_EQ(total, "26");  // 2026-11-02, not 2025-03-10
  EXPECT_EQ(untreated, "1");

  std::string reply;
  EXPECT_EQ(GetAntalTander(*module_, 1002, &reply, total, untreated), 1);
  EXPECT_EQ(total + "/" + untreated, "32/0");
  EXPECT_EQ(reply, "");

  // With no counts and no reply, the outputs are zeros and the call returns 0.
  EXPECT_EQ(GetAntalTander(*module_, 1003, nullptr, total, untreated), 0);
  EXPECT_EQ(total + "/" + untreated, "0/0");

  // For the same patient with a reply, the outputs are cleared to empty and the reply is set.
  EXPECT_EQ(GetAntalTander(*module_, 1003, &reply, total, untreated), 0);
  EXPECT_EQ(total + "/" + untreated, "/");
  EXPECT_EQ(reply,
            "ERROR: Då checkar används måste information om antal obehandlade tänder skickas till FK.\r"
            "Kontrollera att detta är ifyllt på Status-fliken i Tolva/Runa!");
  // GetAntalTander closes toothCounts on both of its paths.
  EXPECT_FALSE(module_->sources.toothCounts.Active());
}

}  // namespace
}  // namespace vardbro
