#include "db/odbc/transaction.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "db/query/nv_ado_query.h"
#include "support/data_module_harness.h"

namespace vardbro {
namespace {

class TransactionTest : public testing::UpgradedDatabaseSuite {
 protected:
  void SetUp() override {
    module_ = harness_.Connected(*database_);
    Exec("DELETE FROM FIELDCOUNTERS WHERE TABLENAME = 'TXTEST'");
  }

  void Exec(const std::string& sql) {
    TNVAdoQuery query(module_->Database3);
    query.SetSQL({sql});
    query.ExecSQL();
  }
  void Insert(Connection& connection, const std::string& name) {
    TNVAdoQuery query(connection);
    query.SetSQL({"INSERT INTO FIELDCOUNTERS (TABLENAME, FIELDNAME, COUNTER) VALUES ('TXTEST', '" + name + "', 1)"});
    query.ExecSQL();
  }
  int Rows() {
    TNVAdoQuery query(module_->Database3);
    query.SetSQL({"SELECT COUNT(*) AS N FROM FIELDCOUNTERS WHERE TABLENAME = 'TXTEST'"});
    query.Open();
    return query.FieldByName("N").AsInteger();
  }

  testing::DataModuleHarness harness_;
  std::unique_ptr<TDM2> module_;
};

TEST_F(TransactionTest, CommitKeepsTheRowsAndLeavingTheScopeWithoutItRollsBack) {
  {
    Transaction t(module_->Database2);
    Insert(module_->Database2, "kept");
    t.Commit();
    EXPECT_FALSE(module_->Database2.InTransaction());
  }
  try {
    Transaction t(module_->Database2);
    Insert(module_->Database2, "lost");
    throw std::runtime_error("the send failed");
  } catch (const std::runtime_error&) {
  }
  { Transaction t(module_->Database2); Insert(module_->Database2, "also lost"); }
  EXPECT_FALSE(module_->Database2.InTransaction());
  EXPECT_EQ(Rows(), 1);
}

TEST_F(TransactionTest, AnInnerGuardJoinsTheOpenTransactionAndLeavesItsEndToTheOuter) {
  Transaction outer(module_->Database2);
  {
    Transaction inner(module_->Database2);
    EXPECT_FALSE(inner.Owns());
    Insert(module_->Database2, "inner");
    inner.Commit();
  }
  EXPECT_TRUE(module_->Database2.InTransaction());
  outer.Rollback();
  EXPECT_FALSE(module_->Database2.InTransaction());
  EXPECT_EQ(Rows(), 0);
}

}  // namespace
}  // namespace vardbro
