/*
 * Checks the three clinic-head lookups against the demo database with a second clinic added. It
 * covers the organisation-number search with its fallbacks, the lookups by clinic number, and the
 * head by organisation number tried as given and then cleaned. The cases in the first test run in
 * order on one database, so each UPDATE stays in force for every case after it.
 */
#include "db/sources/clinic_heads.h"

#include <gtest/gtest.h>

#include <string>

#include "support/data_module_harness.h"

namespace vardbro {
namespace {

// The demo clinic 1 ("556677-8899", FK id 123456, head 19121212-1212), and a
// second clinic of the other dentist, added after it.
class ClinicHeadsTest : public testing::DemoClinicTest {
 protected:
  void SetUp() override {
    DemoClinicTest::SetUp();
    // AKTIV is NULL here, which the active-clinic queries treat as active, so clinic 2 takes part
    // in every lookup.
    database_->Execute(
        "INSERT INTO TRKLINIK (KLINIKNR, KLINIK, ORGNR, LEVNR1, VARDGIVARENR, AKTIV) "
        "VALUES (2, 'Tandläkare Andersson', '223344-5566', '654321', 2, NULL)");
  }
};

TEST_F(ClinicHeadsTest, ByOrganisationNumberExactlyAsStoredElseTheFirstCompleteClinic) {
  struct Case {
    const char* change;
    const char* orgnr;
    const char* head;
    const char* foundOrgnr;
  };
  const Case cases[] = {
      {"", "556677-8899", "191212121212", "5566778899"},
      {"", "223344-5566", "191303131313", "2233445566"},
      // Stored with a hyphen, asked without: not located.
      {"", "2233445566", "191212121212", "5566778899"},
      {"", "", "191212121212", "5566778899"},
      // Located, but the clinic has no FK id.
      {"UPDATE TRKLINIK SET LEVNR1 = '' WHERE KLINIKNR = 2", "223344-5566", "191212121212", "5566778899"},
      // No complete clinic: the last one's values.
      {"UPDATE TRKLINIK SET LEVNR1 = NULL", "556677-8899", "191303131313", "2233445566"},
      // No active clinic.
      {"UPDATE TRKLINIK SET AKTIV = 'F'", "556677-8899", "", ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.change) + " / " + test.orgnr);
    if (*test.change != '\0') database_->Execute(test.change);
    // Starting from a non-empty userId shows that the call replaces it even when nothing is found.
    std::string userId = "unchanged";
    std::string orgnr = test.orgnr;
    GetKlinikChef(*module_, userId, orgnr);
    EXPECT_EQ(userId, test.head);
    EXPECT_EQ(orgnr, test.foundOrgnr);
  }
  // Each lookup closes the shared clinicHeads query before it returns.
  EXPECT_FALSE(module_->sources.clinicHeads.Active());
}

TEST_F(ClinicHeadsTest, ByClinicNumber) {
  std::string userId, orgnr, klinikId, name;
  GetKlinikChef(*module_, 1, userId, orgnr, klinikId, name);
  EXPECT_EQ(userId + " " + orgnr + " " + klinikId + " " + name,
            "191212121212 5566778899 123456 Folktandvården Solgläntan");
  // Once clinic 2 is deactivated its lookup finds no row, so both outputs come back empty.
  database_->Execute("UPDATE TRKLINIK SET AKTIV = 'F' WHERE KLINIKNR = 2");
  GetKlinikChef(*module_, 2, userId, orgnr);
  EXPECT_EQ(userId + orgnr, "");
  // Clinic 3 does not exist, so all four outputs are empty.
  GetKlinikChef(*module_, 3, userId, orgnr, klinikId, name);
  EXPECT_EQ(userId + orgnr + klinikId + name, "");
}

TEST_F(ClinicHeadsTest, HeadByOrganisationNumberAsGivenThenCleaned) {
  // Clinic 2 now stores its number without a hyphen, so " 223344-5566" fails as given and matches
  // once cleaned. Clinic 1 keeps its hyphen, so "5566778899" finds nothing either way.
  database_->Execute("UPDATE TRKLINIK SET ORGNR = '2233445566' WHERE KLINIKNR = 2");
  EXPECT_EQ(GetKlinikChef2(*module_, "556677-8899"), "191212121212");
  EXPECT_EQ(GetKlinikChef2(*module_, " 223344-5566"), "191303131313");
  EXPECT_EQ(GetKlinikChef2(*module_, "5566778899"), "");  // stored with its hyphen
  EXPECT_EQ(GetKlinikChef2(*module_, ""), "");
}

}  // namespace
}  // namespace vardbro
