/*
 * Tests the Transaction guard against a real upgraded database, using rows tagged TXTEST in
 * FIELDCOUNTERS. Each test gets a connected data module whose database1, database2 and database3
 * are separate connections. SetUp clears the tag's rows first, so every test starts from none. The
 * helpers Exec, Rows and Names all run through database3.
 */
#include "db/odbc/transaction.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "db/query/nv_ado_query.h"
#include "support/data_module_harness.h"

namespace vardbro {
namespace {

class TransactionTest : public testing::UpgradedDatabaseSuite {
 protected:
  void SetUp() override {
    module_ = harness_.Connected(*sharedDatabase);
    Exec("DELETE FROM FIELDCOUNTERS WHERE TABLENAME = 'TXTEST'");
  }

  void Exec(const std::string& sql) {
    SqlQuery query(module_->database3);
    query.SetSQL({sql});
    query.ExecSQL();
  }
  void Insert(Connection& connection, const std::string& name) {
    SqlQuery query(connection);
    query.SetSQL({"INSERT INTO FIELDCOUNTERS (TABLENAME, FIELDNAME, COUNTER) VALUES ('TXTEST', '" + name + "', 1)"});
    query.ExecSQL();
  }
  // The names of the test's rows, in order, joined by ",".
  std::string Names() {
    SqlQuery query(module_->database3);
    query.SetSQL({"SELECT FIELDNAME FROM FIELDCOUNTERS WHERE TABLENAME = 'TXTEST' ORDER BY FIELDNAME"});
    std::string names;
    for (query.Open(); !query.Eof(); query.Next()) {
      // Example: rows "own" and "counter" give "counter,own", sorted by name.
      names += (names.empty() ? "" : ",") + query.FieldByName("FIELDNAME").AsString();
    }
    return names;
  }
  int Rows() {
    SqlQuery query(module_->database3);
    query.SetSQL({"SELECT COUNT(*) AS N FROM FIELDCOUNTERS WHERE TABLENAME = 'TXTEST'"});
    query.Open();
    return query.FieldByName("N").AsInteger();
  }

  testing::DataModuleHarness harness_;
  std::unique_ptr<DataModule> module_;
};

// Of three guarded inserts only the committed one stays. "lost" is rolled back as the exception
// unwinds its guard, and "also lost" as its scope ends without Commit, leaving one row.
TEST_F(TransactionTest, CommitKeepsTheRowsAndLeavingTheScopeWithoutItRollsBack) {
  {
    Transaction t(module_->database2);
    Insert(module_->database2, "kept");
    t.Commit();
    EXPECT_FALSE(module_->database2.InTransaction());
  }
  try {
    Transaction t(module_->database2);
    Insert(module_->database2, "lost");
    throw std::runtime_error("the send failed");
  } catch (const std::runtime_error&) {
  }
  {
    Transaction t(module_->database2);
    Insert(module_->database2, "also lost");
  }
  EXPECT_FALSE(module_->database2.InTransaction());
  EXPECT_EQ(Rows(), 1);
}

TEST_F(TransactionTest, AnInnerGuardJoinsTheOpenTransactionAndLeavesItsEndToTheOuter) {
  Transaction outer(module_->database2);
  {
    Transaction inner(module_->database2);
    EXPECT_FALSE(inner.Owns());
    Insert(module_->database2, "inner");
    // Commit on a guard that joined the open transaction does nothing, so the connection stays in
    // it.
    inner.Commit();
  }
  EXPECT_TRUE(module_->database2.InTransaction());
  // The outer rollback undoes the inner guard's insert as well, leaving no row.
  outer.Rollback();
  EXPECT_FALSE(module_->database2.InTransaction());
  EXPECT_EQ(Rows(), 0);
}

TEST_F(TransactionTest, AUnitOfItsOwnRefusesAConnectionInsideAnotherUnitAndLeavesThatUnitAsItWas) {
  Transaction caller(module_->database2);
  Insert(module_->database2, "caller");
  try {
    // The refusal throws from the constructor before any begin, so the caller's transaction is
    // untouched.
    Transaction counter(module_->database2, OwnUnit{"the counter"});
    ADD_FAILURE() << "began inside the caller's unit";
  } catch (const TransactionAlreadyOpen& refused) {
    EXPECT_STREQ(refused.what(), "the counter runs in a unit of its own, but its connection is inside another unit");
  }
  // Neither committed nor rolled back: the caller's to end.
  EXPECT_TRUE(module_->database2.InTransaction());
  // After this the connection is free, so the own units below begin unrefused, and caller's
  // destructor does nothing since it no longer owns.
  caller.Rollback();
  EXPECT_EQ(Rows(), 0);

  {
    Transaction own(module_->database2, OwnUnit{"the settings store"});
    EXPECT_TRUE(own.Owns());
    Insert(module_->database2, "own");
    own.Commit();
  }
  {
    // Left without Commit, so its insert is rolled back and only "own" survives.
    Transaction own(module_->database2, OwnUnit{"the settings store"});
    Insert(module_->database2, "uncommitted");
  }
  EXPECT_EQ(Names(), "own");
}

TEST_F(TransactionTest, AnExceptionInsideAUnitRollsBackExactlyThatUnit) {
  // Three units on three connections, each committing or rolling back only its own insert.
  Transaction command(module_->database1, OwnUnit{"the command's work"});
  Insert(module_->database1, "command");
  {
    Transaction counter(module_->database2, OwnUnit{"the counter"});
    Insert(module_->database2, "counter");
    counter.Commit();
  }
  try {
    Transaction record(module_->database3, OwnUnit{"the journal's failure record"});
    Insert(module_->database3, "record");
    throw std::runtime_error("the record failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(module_->database3.InTransaction());
  // The record's insert was rolled back by the throw and the command's is still open, so only the
  // counter's committed row shows.
  EXPECT_EQ(Names(), "counter");  // the command's work is not committed yet
  EXPECT_TRUE(module_->database1.InTransaction());
  command.Commit();
  EXPECT_EQ(Names(), "command,counter");
}

}  // namespace
}  // namespace vardbro
