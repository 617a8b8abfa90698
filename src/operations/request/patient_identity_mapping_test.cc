/*
 * Checks the identity mapping on hand-made keys, with no database. A claim goes through the
 * generic GetSSNAll, where a non-blank foreign id wins over the personal number. A statistical
 * visit goes through its own overload, which also sets the EU flag and the gender from KON.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "operations/request/patient_identity.h"
#include "tanden/model/elements.h"

namespace vardbro {
namespace {

TEST(PatientIdentityMappingTest, AForeignIdThatIsNotBlankWinsAndBothAreCleaned) {
  struct Case {
    PatientKey key;
    std::optional<std::string> socialSecurityNumber;
    std::optional<std::string> foreignIdentityNumber;
  } cases[] = {
      {{"19500101-1236", ""}, "195001011236", std::nullopt},
      {{"19850615-2389", "   "}, "198506152389", std::nullopt},
      {{"19900101-1234", " NO010190-12345 "}, std::nullopt, "NO01019012345"},
  };
  for (const Case& c : cases) {
    tanden::SubmitClaimRequestV4 claim;
    // The stale value shows that GetSSNAll clears the number it does not set.
    claim.socialSecurityNumber = "left over";
    GetSSNAll(c.key, claim);
    EXPECT_EQ(claim.socialSecurityNumber, c.socialSecurityNumber) << c.key.personnr;
    EXPECT_EQ(claim.foreignIdentityNumber, c.foreignIdentityNumber) << c.key.personnr;
  }
}

TEST(PatientIdentityMappingTest, AStatisticalVisitAlsoSaysWhereThePatientIsFromAndTheGender) {
  struct Case {
    bool fromEu;
    const char* kon;
    tanden::Gender gender;
  } cases[] = {
      {true, "M", tanden::Gender::X}, {false, " M ", tanden::Gender::X}, {true, "K", tanden::Gender::K},
      {false, "", tanden::Gender::K}, {false, "m", tanden::Gender::K},
  };
  // "M" and " M " give X. "K", an empty KON and a lower-case "m" all give K.
  for (const Case& c : cases) {
    tanden::StatisticalVisitRequestV3 request;
    GetSSNAll(VisitingPatient{.key = {"19500101-1236", ""}, .fromEu = c.fromEu, .kon = c.kon}, request);
    EXPECT_EQ(request.socialSecurityNumber, "195001011236");
    EXPECT_EQ(request.euPatient, c.fromEu) << c.kon;
    EXPECT_EQ(request.gender, c.gender) << c.kon;
  }
}

}  // namespace
}  // namespace vardbro
