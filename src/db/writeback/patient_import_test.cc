/*
 * Checks WriteImportedPatient on the shared write-back fixture. A personal number already in
 * KUNDER is updated in place and keeps its patient number, while an unknown one is inserted under
 * the counter's next number. A row that fails to write leaves both the counts and the table as
 * they were.
 */
#include "db/writeback/patient_import.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/writeback/testing/write_back_fixture.h"

namespace vardbro {
namespace {

using ::testing::ElementsAre;

class PatientImportTest : public testing::WriteBackSuite {};

TEST_F(PatientImportTest, AKnownPersonIsChangedAndANewOneGetsTheNextPatientNumber) {
  // The counter starts at 40, so the first inserted patient should get 41; patient 12 already has
  // LAND 1, and the expected rows show the update keeps it while the new row has LAND null.
  sharedDatabase->Execute(
      "INSERT INTO KUNDER (PATIENTNR, PERSONNR, EFTERNAMN, LAND) VALUES (12, '19800517-1234', 'Gammal', 1);"
      "INSERT INTO FIELDCOUNTERS VALUES ('kunder', 'patientnr', 40)");
  int added = 0;
  int changed = 0;
  int32_t known = 0;
  int32_t fresh = 0;
  // Both calls run in one committed unit and add to the same two counters, so one update and one
  // insert give changed 1 and added 1.
  Committed([&] {
    known = WriteImportedPatient(
        module_->WriteBack(),
        {"19800517-1234", "1980-05-17", "K", "1234", "Ny", "Anna", "Storgatan 1", "11122", "Stockholm"}, added,
        changed);
    fresh = WriteImportedPatient(
        module_->WriteBack(),
        {"19991231-9876", "1999-12-31", "M", "9876", "Svensson", "Per", "Lillgatan 2", "22233", "Lund"}, added,
        changed);
  });
  EXPECT_EQ(known, 12);
  EXPECT_EQ(fresh, 41);
  EXPECT_EQ(added, 1);
  EXPECT_EQ(changed, 1);
  EXPECT_THAT(Rows("SELECT PATIENTNR, PERSONNR, FODELSEDAG, KON, KONTROLLNR, EFTERNAMN, F_RNAMN, ADRESS, POSTNR, ORT, "
                   "LAND FROM KUNDER ORDER BY 1"),
              ElementsAre("12|19800517-1234|1980-05-17|K|1234|Ny|Anna|Storgatan 1|11122|Stockholm|1",
                          "41|19991231-9876|1999-12-31|M|9876|Svensson|Per|Lillgatan 2|22233|Lund|null"));

  // A row that cannot be written is not counted.
  RolledBack<std::invalid_argument>([&] {
    // The birth date here is not in yyyy-mm-dd form; the call is expected to throw
    // std::invalid_argument and roll back, so added stays 1 and KUNDER still holds two rows.
    WriteImportedPatient(module_->WriteBack(), {"20010101-1111", "1 januari", "K", "1111", "X", "Y", "", "", ""}, added,
                         changed);
  });
  EXPECT_EQ(added, 1);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM KUNDER"), "2");
}

}  // namespace
}  // namespace vardbro
