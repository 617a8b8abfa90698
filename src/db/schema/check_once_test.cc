/*
 * Tests CheckAndUpdateDBOnce through the data-module harness. A second connect to the same
 * database takes the first check's findings without probing. An Always connect checks again. A
 * check with a failed statement is repeated at the next connect. Two first connects at the same
 * moment run one after the other, so one upgrades and the other follows.
 */
#include "db/schema/check_once.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "db/schema/schema_probes.h"
#include "support/data_module_harness.h"
#include "support/gate.h"

namespace vardbro {
namespace {

using ::testing::ElementsAre;

class SchemaCheckOnceTest : public ::testing::Test {
 protected:
  testing::DataModuleHarness harness_;
};

// The first connect removes the operator's setting row, so bookkeeping starts switched off while
// the check runs in full.
TEST_F(SchemaCheckOnceTest, TheCheckRunsOncePerDatabaseWhileTheBookkeepingSwitchIsReadAtEveryConnect) {
  auto database = testing::UpgradedTestDatabase();
  database->Execute("DELETE FROM FIELDCOUNTERS WHERE TABLENAME = 'Sirka'");
  auto first = harness_.Connected(*database);
  EXPECT_TRUE(first->lastSchemaCheck.ran);
  EXPECT_FALSE(first->postingSwitchedOn);

  // What a check would mend, and the operator's switch, change meanwhile.
  database->Execute(
      "ALTER TABLE TRKLINIK DROP COLUMN DEFAULTMAKKONTO;"
      "INSERT INTO FIELDCOUNTERS VALUES ('Sirka', 'Bokforing_RT_Aktiv', 1)");
  // The dropped column stays missing because no check runs, yet the inserted setting row is read
  // anew, so postingSwitchedOn and bookkeepingAllowed follow it.
  auto second = harness_.Connected(*database);
  EXPECT_FALSE(second->lastSchemaCheck.ran);
  EXPECT_FALSE(ColumnExists(second->probeQuery, "TRKLINIK", "DEFAULTMAKKONTO"));
  // No probe ran here, so this value is the one stored by the first complete check of this
  // database.
  EXPECT_TRUE(second->periodMappingsExist);  // as the first check found
  EXPECT_TRUE(second->postingSwitchedOn);
  EXPECT_TRUE(second->bookkeepingFlags.bookkeepingAllowed);

  // The operator's check-db checks whatever ran before.
  auto checked = harness_.Connected(*database, SchemaCheckMode::Always);
  // Only the column dropped after the first check needs mending, so the Always check lists that
  // single change.
  EXPECT_THAT(checked->lastSchemaCheck.changes, ElementsAre("TRKLINIK: added DEFAULTMAKKONTO"));
  EXPECT_TRUE(ColumnExists(checked->probeQuery, "TRKLINIK", "DEFAULTMAKKONTO"));
}

// With TPTERAPI dropped, one statement fails and is ignored, so changeFailed leaves the database
// not up to date. The second connect therefore runs the check again and meets the same failure,
// with error still empty.
TEST_F(SchemaCheckOnceTest, AChangeThatFailedLeavesTheDatabaseToBeCheckedAgain) {
  auto database = testing::UpgradedTestDatabase();
  database->Execute("DROP TABLE TPTERAPI CASCADE");
  for (int connect = 0; connect < 2; ++connect) {
    auto module = harness_.Connected(*database);
    EXPECT_TRUE(module->lastSchemaCheck.ran);
    EXPECT_EQ(module->lastSchemaCheck.error, "");
    EXPECT_THAT(module->lastSchemaCheck.changes,
                ElementsAre("TPTERAPI: added ITEMID, STATUS, REIMBURSMENTCOMMENT (failed, ignored)"));
  }
}

// Both threads wait at the gate so their connects start together, and the per-database mutex lets
// only one of them run the check.
TEST_F(SchemaCheckOnceTest, TwoFirstConnectsAtTheSameMomentUpgradeTheDatabaseOnce) {
  testing::TestDatabase database;  // as the practice applications leave it
  testing::Gate start;
  std::unique_ptr<DataModule> modules[2];
  std::thread commands[2];
  for (int i = 0; i < 2; ++i) {
    commands[i] = std::thread([&, i] {
      start.Wait();
      try {
        modules[i] = harness_.Connected(database);
      } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
      }
    });
  }
  start.Open();
  for (std::thread& command : commands) command.join();

  ASSERT_TRUE(modules[0] && modules[1]);
  // Which thread gets the mutex first is not fixed, so the upgrader is picked by
  // lastSchemaCheck.ran and the other is the follower.
  const DataModule& upgrader = modules[0]->lastSchemaCheck.ran ? *modules[0] : *modules[1];
  const DataModule& follower = modules[0]->lastSchemaCheck.ran ? *modules[1] : *modules[0];
  EXPECT_FALSE(follower.lastSchemaCheck.ran);
  EXPECT_TRUE(upgrader.lastSchemaCheck.Complete());
  // The full upgrade of this untouched fixture is expected to report 20 changes, all from the one
  // connect that ran.
  EXPECT_EQ(upgrader.lastSchemaCheck.changes.size(), 20u);
  EXPECT_TRUE(follower.periodMappingsExist);
  // The log must hold no "Error in CheckAndUpdateDB" report from either connect.
  EXPECT_FALSE(harness_.Reported("Error in CheckAndUpdateDB"));
}

}  // namespace
}  // namespace vardbro
