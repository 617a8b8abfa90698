/*
 * Checks the identity mapping on rows read from the demo clinic's database, so the PERSONNR,
 * FOREIGN_ID, KON and country columns really reach the request. Patient keys come from
 * ReadPatientKey after OpenPatient. Statistical visits come from ReadStatisticalVisit by
 * registration number. A claim and a patient check are compared for the same patient. A direct
 * UPDATE then shows that the visit's EU flag and gender follow the current patient row.
 */
#include "operations/request/patient_identity.h"

#include <gtest/gtest.h>

#include "db/sources/patient_sources.h"
#include "db/sources/source_row_reading.h"
#include "db/sources/statistics_sources.h"
#include "support/data_module_harness.h"
#include "tanden/model/elements.h"

namespace vardbro {
namespace {

// The demo clinic's patients: Sven (1001) and Karin (1002, a blank
// FOREIGN_ID) are Swedish; Ola (1003) from Norway has a foreign id.
using PatientIdentityTest = testing::DemoClinicTest;

TEST_F(PatientIdentityTest, APatientWithAForeignIdIsSentByItElseByTheSwedishNumber) {
  struct Case {
    int32_t patient;
    std::optional<std::string> socialSecurityNumber;
    std::optional<std::string> foreignIdentityNumber;
  } cases[] = {
      {1001, "195001011236", std::nullopt},
      {1002, "198506152389", std::nullopt},
      {1003, std::nullopt, "NO01019012345"},
  };
  for (const Case& c : cases) {
    // OpenPatient positions the patient source that ReadPatientKey reads next.
    OpenPatient(*module_, c.patient);
    tanden::SubmitClaimRequestV4 claim;
    // The stale foreign number shows that the Swedish patients' requests get it cleared.
    claim.foreignIdentityNumber = "left over";
    GetSSNAll(ReadPatientKey(module_->sources.patient), claim);
    EXPECT_EQ(claim.socialSecurityNumber, c.socialSecurityNumber) << c.patient;
    EXPECT_EQ(claim.foreignIdentityNumber, c.foreignIdentityNumber) << c.patient;

    // A patient check takes the same generic overload, so it must agree with the claim.
    tanden::CheckPatientRequestV5 check;
    GetSSNAll(ReadPatientKey(module_->sources.patient), check);
    EXPECT_EQ(check.foreignIdentityNumber, c.foreignIdentityNumber) << c.patient;
  }
}

TEST_F(PatientIdentityTest, AStatisticalVisitReadsWhereThePatientIsFromAndTheGender) {
  // Reads a registration and fills a new request from it, so each call sees the database as it is
  // at that moment.
  const auto visit = [&](int registration) {
    tanden::StatisticalVisitRequestV3 request;
    GetSSNAll(ReadStatisticalVisit(*module_, registration).patient, request);
    return request;
  };
  // Registration 5002 belongs to patient 1003, the one with a foreign id.
  const tanden::StatisticalVisitRequest3Type ola = visit(5002);
  EXPECT_EQ(ola.foreignIdentityNumber, "NO01019012345");
  EXPECT_FALSE(ola.socialSecurityNumber);
  EXPECT_TRUE(ola.euPatient);
  EXPECT_EQ(ola.gender, tanden::Gender::X);

  // Reading again after the update shows that both the EU flag and the gender come from the
  // patient row.
  database_->Execute("UPDATE KUNDER SET KON = 'K', LAND = 3 WHERE PATIENTNR = 1003");  // from outside the EU
  const tanden::StatisticalVisitRequest3Type changed = visit(5002);
  EXPECT_FALSE(changed.euPatient);
  EXPECT_EQ(changed.gender, tanden::Gender::K);

  EXPECT_EQ(visit(5001).socialSecurityNumber, "195001011236");
}

}  // namespace
}  // namespace vardbro
