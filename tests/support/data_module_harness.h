#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "db/data_module.h"
#include "host/logging/event_reporting.h"
#include "support/temp_dir.h"
#include "support/test_database.h"

namespace vardbro::testing {

// What a data module needs around it in a test: a registry file of its own
// (opened as the process registry), a data-link directory beside it, and
// reporting whose reports are recorded ("<category> - <text>").
class DataModuleHarness {
 public:
  explicit DataModuleHarness(Clock& clock = Clock::System());

  // A new module on the harness's owner and context.
  std::unique_ptr<DataModule> Module();
  // A new module connected to `database` (SetConnectionString must succeed).
  std::unique_ptr<DataModule> Connected(const TestDatabase& database,
                                        SchemaCheckMode mode = SchemaCheckMode::OncePerDatabase);

  // Writes a data-link file (UTF-16 with its byte-order mark, as Windows
  // writes them) into the data-link directory.
  void WriteDataLink(const std::string& fileName, const std::string& providerString);

  std::vector<std::string> Reports() const;
  bool Reported(const std::string& text) const;  // some report contains `text`

  TempDir directory;
  CommandContext context;
  DataModuleOwner owner;

 private:
  EventReporting reporting_;
  mutable std::mutex mutex_;
  std::vector<std::string> reports_;
};

// A test database already brought up to date by the program's own schema
// upgrade (the template is made once).
std::unique_ptr<TestDatabase> UpgradedTestDatabase();
// An upgraded test database holding the demo clinic of
// tests/fixtures/demo_clinic.sql (one clinic, four patients, two baskets, a
// treatment plan, price lists, subsidies and account templates).
std::unique_ptr<TestDatabase> DemoClinicDatabase();

// A suite whose tests share one upgraded test database, made before its
// first test and dropped after its last; each test clears what it uses.
class UpgradedDatabaseSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { sharedDatabase = UpgradedTestDatabase().release(); }
  static void TearDownTestSuite() {
    delete sharedDatabase;
    sharedDatabase = nullptr;
  }
  static inline TestDatabase* sharedDatabase = nullptr;
};

// A test with a demo clinic database of its own, made before each test, and
// a data module connected to it; the test adds the rows its case needs.
class DemoClinicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    database_ = DemoClinicDatabase();
    module_ = harness_.Connected(*database_);
  }

  DataModuleHarness harness_;
  std::unique_ptr<TestDatabase> database_;
  std::unique_ptr<DataModule> module_;
};

}  // namespace vardbro::testing
