/*
 * Exercises WriteLogg against a shared, upgraded database. Each test starts from empty LOGGNING
 * and FIELDCOUNTERS tables, connects a data module through the harness, writes entries, and then
 * checks the stored rows and the operator reports directly with SQL. The cases cover the on/off
 * setting, the numbering and filtering of entries, an entry surviving a rollback on another
 * connection, and failures that are reported instead of raised.
 */
#include "bookkeeping/database_log.h"

#include <gtest/gtest.h>

#include "db/odbc/transaction.h"
#include "db/query/statement_runner.h"
#include "support/data_module_harness.h"
#include "util/computer_name.h"

namespace vardbro {
namespace {

class DatabaseLogTest : public testing::UpgradedDatabaseSuite {
 protected:
  // Emptying both tables removes the setting row, so ordinary entries start switched off, and
  // LOPNR numbering restarts at 1.
  void SetUp() override { sharedDatabase->Execute("DELETE FROM LOGGNING; DELETE FROM FIELDCOUNTERS"); }

  testing::DataModuleHarness harness_;
};

TEST_F(DatabaseLogTest, ErrorEntriesAreAlwaysWrittenOrdinaryOnesOnlyWhileSwitchedOn) {
  auto module = harness_.Connected(*sharedDatabase);
  WriteLogg(module->Bookkeeping(), "Bookthis START.", "BookThis", "Booking_RT", 0, 0);
  // With no setting row the read gives -1, so the ordinary entry (errorFlag 0) is skipped; the
  // error entry below is written regardless.
  EXPECT_EQ(sharedDatabase->Scalar("SELECT COUNT(*) FROM LOGGNING"), "0");
  WriteLogg(module->Bookkeeping(), "Det finns inga konto", "", "BookThis_RT", 1, 0);
  EXPECT_EQ(sharedDatabase->Scalar("SELECT COUNT(*) FROM LOGGNING"), "1");

  // The setting row is stored in other letter case and with value 2; only exactly 1 switches
  // ordinary entries on.
  sharedDatabase->Execute("INSERT INTO FIELDCOUNTERS VALUES ('SIRKA', 'loggining_rt', 2)");
  WriteLogg(module->Bookkeeping(), "not on", "", "", 0, 0);
  EXPECT_EQ(sharedDatabase->Scalar("SELECT COUNT(*) FROM LOGGNING"), "1");
  sharedDatabase->Execute("UPDATE FIELDCOUNTERS SET COUNTER = 1");  // found whatever the letter case
  WriteLogg(module->Bookkeeping(), "Bookthis START.", "BookThis", "Booking_RT", 0, 0);
  // This position holds only filtered characters, so PRG_POSITION is stored as an empty string;
  // patient 123 is stored as the text "123".
  WriteLogg(module->Bookkeeping(), "x", "", "!&-/\\\t\r\n", 0, 123);

  const auto rows = sharedDatabase->Query(
      "SELECT LOPNR, APPNAME, UNAME, PATNR, UACTION, ERRORMSG, PRG_POSITION, PRG_VERSION, COMPUTERNAME, DATUM "
      "FROM LOGGNING ORDER BY LOPNR");
  // There are three rows: the error entry, the first ordinary entry after switching on, and the
  // filtered one. ISNULL(MAX(LOPNR) + 1, 1) on the emptied table numbers them 1, 2 and 3.
  ASSERT_EQ(rows.rows.size(), 3u);
  const auto& first = rows.rows[0];
  EXPECT_EQ(first[0].AsInteger(), 1);
  EXPECT_EQ(first[1].AsString(), "6");
  EXPECT_EQ(first[2].AsString(), "");
  // UNAME is bound as an empty string, so it must be stored as empty and not as NULL.
  EXPECT_FALSE(first[2].IsNull());
  EXPECT_EQ(first[3].AsString(), "0");
  EXPECT_EQ(first[6].AsString(), "BookThis_RT");
  EXPECT_EQ(first[7].AsString(), "5.0.0-test");
  EXPECT_EQ(first[8].AsString(), ComputerName());
  EXPECT_FALSE(first[9].IsNull());
  EXPECT_EQ(rows.rows[1][0].AsInteger(), 2);
  EXPECT_EQ(rows.rows[1][4].AsString(), "BookThis");
  EXPECT_EQ(rows.rows[1][6].AsString(), "Booking_RT");
  EXPECT_EQ(rows.rows[2][6].AsString(), "");
  EXPECT_EQ(rows.rows[2][3].AsString(), "123");
  // Neither the setting read nor any insert failed, so nothing reached the operator.
  EXPECT_TRUE(harness_.Reports().empty());
}

TEST_F(DatabaseLogTest, AnEntryStaysWhenThePostingIsRolledBackOnAnotherConnection) {
  auto module = harness_.Connected(*sharedDatabase);
  // The posting insert runs inside a transaction on database2. The log entry goes through the log
  // connection and commits by itself, so the rollback removes the posting row but keeps the entry.
  Transaction posting(module->database2);
  RunStatement(module->database2, "INSERT INTO M_BOKFORING_RT (VERIFIKATIONNR) VALUES (1)", {});
  WriteLogg(module->Bookkeeping(), "Skapar bokföring header START", "vernr = 1", "SkapaBokforingHeader", 1, 0);
  posting.Rollback();
  EXPECT_EQ(sharedDatabase->Scalar("SELECT COUNT(*) FROM M_BOKFORING_RT"), "0");
  EXPECT_EQ(sharedDatabase->Scalar("SELECT ERRORMSG FROM LOGGNING"), "Skapar bokföring header START");
}

TEST_F(DatabaseLogTest, FailuresReachTheOperatorAndNeverTheCaller) {
  auto module = harness_.Connected(*sharedDatabase);
  // With the table renamed the INSERT fails; WriteLogg must catch the failure and report it with
  // the "- LOGG -" ending instead of throwing.
  sharedDatabase->Execute("ALTER TABLE LOGGNING RENAME TO LOGGNING_AWAY");
  WriteLogg(module->Bookkeeping(), "lost", "", "", 1, 0);
  EXPECT_TRUE(harness_.Reported("0 - Följande fel har uppstått:\r\r"));
  EXPECT_TRUE(harness_.Reported("\r\r- LOGG -"));
  // The failed insert leaves no transaction open on the log connection.
  EXPECT_FALSE(module->database4.InTransaction());
  sharedDatabase->Execute("ALTER TABLE LOGGNING_AWAY RENAME TO LOGGNING");

  // Without FIELDCOUNTERS the setting read fails and is reported, the setting counts as -1, and
  // the ordinary entry is not written.
  sharedDatabase->Execute("ALTER TABLE FIELDCOUNTERS RENAME TO FC_AWAY");
  WriteLogg(module->Bookkeeping(), "not written", "", "", 0, 0);
  EXPECT_TRUE(harness_.Reported("0 - Det gick inte att hämta värdet!\r\r"));
  sharedDatabase->Execute("ALTER TABLE FC_AWAY RENAME TO FIELDCOUNTERS");
  EXPECT_EQ(sharedDatabase->Scalar("SELECT COUNT(*) FROM LOGGNING"), "0");

  // The Connected() check comes before any query, so even an error entry is dropped, with no
  // report.
  module->database4.Close();
  WriteLogg(module->Bookkeeping(), "dropped", "", "", 1, 0);  // silently
  EXPECT_EQ(sharedDatabase->Scalar("SELECT COUNT(*) FROM LOGGNING"), "0");
}

}  // namespace
}  // namespace vardbro
