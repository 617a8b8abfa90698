/*
 * Checks the write-back queries that the answer processing binds itself rather than through the
 * write-back operations. One test checks which connection each query runs on, and that the
 * database1 selects open as editable datasets whose Post is committed through a database1
 * transaction. The other runs updateStbApplication and markAttachmentsReceived with some
 * parameters cleared to NULL. SetUp empties the three tables before connecting, so the row counts
 * see only the test's own rows.
 */
#include "db/writes/write_back_queries.h"

#include <gtest/gtest.h>

#include "db/odbc/transaction.h"
#include "support/data_module_harness.h"

namespace vardbro {
namespace {

// The write-back's own operations run the other queries; these are bound by
// the answer processing, so their statements are checked here.
class WriteBackQueriesTest : public testing::UpgradedDatabaseSuite {
 protected:
  void SetUp() override {
    sharedDatabase->Execute("DELETE FROM PATFHPSTB; DELETE FROM PATFHP; DELETE FROM FK_ATTACHMENTS");
    module_ = harness_.Connected(*sharedDatabase);
  }
  testing::DataModuleHarness harness_;
  std::unique_ptr<DataModule> module_;
};

TEST_F(WriteBackQueriesTest, TheAnswerQueriesOfTheFirstConnectionEditTheirRows) {
  WriteBackQueries& writes = module_->WriteBack().queries;
  for (SqlQuery* query : {&writes.formsOfJournalRowInWork, &writes.stbApplicationsOfJournalRowInWork,
                          &writes.markEventNotSent, &writes.setEventSentAndItemId}) {
    // CommandText in the failure message names the query that sits on the wrong connection.
    EXPECT_EQ(&query->GetConnection(), &module_->database1) << query->CommandText();
  }
  EXPECT_EQ(&writes.formsOfJournalRow.GetConnection(), &module_->database2);

  sharedDatabase->Execute(
      "INSERT INTO PATFHP (TERAPIPLANNR, LOPNR, FKLOPNR) VALUES (3, 1, 30);"
      "INSERT INTO PATFHPSTB (PATIENTNR, TERAPIPLANNR, LOPNR, FKLOPNR) VALUES (5, 3, 1, 31)");
  // The edits go through database1, so the transaction is opened there; the reads after Commit
  // show the posts reached the shared database.
  Transaction work(module_->database1);
  for (auto [query, fklopnr] :
       {std::pair{&writes.formsOfJournalRowInWork, 30}, std::pair{&writes.stbApplicationsOfJournalRowInWork, 31}}) {
    query->ParamByName("FKLOPNR").SetAsInteger(fklopnr);
    query->Open();
    ASSERT_EQ(query->RecordCount(), 1);
    query->Edit();
    // The two tables name their status column differently, and the journal row tells which query
    // is being edited.
    query->FieldByName(fklopnr == 30 ? "STATUS" : "ASTATUS").SetAsString("M");
    query->Post();
    query->Close();
  }
  work.Commit();
  EXPECT_EQ(sharedDatabase->Scalar("SELECT STATUS FROM PATFHP"), "M");
  EXPECT_EQ(sharedDatabase->Scalar("SELECT ASTATUS FROM PATFHPSTB"), "M");
}

TEST_F(WriteBackQueriesTest, TheSentStbRowAndTheAttachmentReceiptAreUpdatedWithDatesGivenAsNull) {
  sharedDatabase->Execute(
      "INSERT INTO PATFHPSTB (PATIENTNR, TERAPIPLANNR, LOPNR, MOTTAGEN, BESVARAD) VALUES"
      " (5, 3, 1, '2020-01-01', '2020-01-01');"
      "INSERT INTO FK_ATTACHMENTS (PATIENTNR, LOPNR, REQUESTID) VALUES (5, 1, 'r-1')");
  WriteBackQueries& writes = module_->WriteBack().queries;
  const DateTimeValue sent{{2024, 3, 5, 10, 0, 0}, 0};
  Transaction work(module_->database2);
  SqlQuery& stb = writes.updateStbApplication;
  stb.ParamByName("fklopnr").SetAsInteger(40);
  stb.ParamByName("skickad").SetAsDateTime(sent);
  stb.ParamByName("status").SetAsString("S");
  // Clear gives the parameter NULL, so the seeded 2020-01-01 values of MOTTAGEN and BESVARAD are
  // overwritten with NULL, as the final check shows.
  stb.ParamByName("mottagen").Clear();
  stb.ParamByName("mottagentext").Clear();
  stb.ParamByName("besvarad").Clear();
  stb.ParamByName("besvaradtext").Clear();
  stb.ParamByName("terapiplannr").SetAsInteger(3);
  stb.ParamByName("lopnr").SetAsInteger(1);
  // 1: exactly the seeded row matched plan 3, LOPNR 1.
  EXPECT_EQ(stb.ExecSQL(), 1);
  SqlQuery& receipt = writes.markAttachmentsReceived;
  receipt.ParamByName("responsid").SetAsString("resp-1");
  receipt.ParamByName("besvarad").SetAsDateTime(sent);
  receipt.ParamByName("e_status").SetAsString("A");
  receipt.ParamByName("requestid").SetAsString("r-1");
  EXPECT_EQ(receipt.ExecSQL(), 1);
  work.Commit();
  EXPECT_EQ(sharedDatabase->Scalar(
                "SELECT FKLOPNR || '|' || SKICKAD || '|' || ASTATUS || '|' || "
                "COALESCE(MOTTAGEN::text, 'null') || '|' || COALESCE(BESVARAD::text, 'null') FROM PATFHPSTB"),
            "40|2024-03-05 10:00:00|S|null|null");
  EXPECT_EQ(sharedDatabase->Scalar("SELECT RESPONSEID || '|' || BESVARAD || '|' || E_STATUS FROM FK_ATTACHMENTS"),
            "resp-1|2024-03-05 10:00:00|A");
}

}  // namespace
}  // namespace vardbro
