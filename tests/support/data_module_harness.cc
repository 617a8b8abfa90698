/*
 * Builds the surroundings a test data module needs, and the template databases tests connect it
 * to. The constructor opens the harness's own registry file as the process registry, makes the
 * data-link directory and routes every report line into a list guarded by mutex_, which Reports
 * and Reported read. Module and Connected make modules on the shared owner and context, and
 * Connected throws when SetConnectionString refuses. UpgradedTestDatabase and DemoClinicDatabase
 * give TestDatabase a name keyed on the upgrade sources (and the demo script) together with a
 * function that fills the template.
 */
#include "support/data_module_harness.h"

#include <stdexcept>

#include "host/registry/settings.h"
#include "util/encoding.h"

namespace vardbro::testing {

DataModuleHarness::DataModuleHarness(Clock& clock)
    : owner{reporting_, clock, "5.0.0-test", directory / "datalinks", {}},
      reporting_(std::make_unique<RecordingEventSink>(), clock) {
  OpenProcessRegistry(directory / "vardbro.reg");
  std::filesystem::create_directories(owner.dataLinkDirectory);
  // Reports may arrive from other threads, so each line is appended under mutex_, the same lock
  // Reports takes to copy the list.
  reporting_.SetMessageList([this](std::string line) {
    std::lock_guard lock(mutex_);
    reports_.push_back(std::move(line));
  });
}

std::unique_ptr<DataModule> DataModuleHarness::Module() { return std::make_unique<DataModule>(owner, context); }

std::unique_ptr<DataModule> DataModuleHarness::Connected(const TestDatabase& database, SchemaCheckMode mode) {
  auto module = Module();
  module->connectionString = database.ConnectionString();
  std::string reply;
  // A failed connect becomes an exception carrying the module's reply, so a caller of Connected
  // never holds an unconnected module.
  if (!module->SetConnectionString(&reply, mode)) throw std::runtime_error("cannot connect the module: " + reply);
  return module;
}

void DataModuleHarness::WriteDataLink(const std::string& fileName, const std::string& providerString) {
  const std::string text =
      "[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n" + providerString + "\r\n";
  // The bytes FF FE mark little-endian UTF-16; the whole text, CRLF line ends included, is
  // converted after them.
  WriteFile(owner.dataLinkDirectory / fileName, "\xFF\xFE" + Utf8ToUtf16Le(text));
}

std::vector<std::string> DataModuleHarness::Reports() const {
  std::lock_guard lock(mutex_);
  // A copy taken under the lock, so callers can iterate while new reports arrive.
  return reports_;
}

bool DataModuleHarness::Reported(const std::string& text) const {
  // Substring match against each report in turn; an empty `text` matches as soon as there is any
  // report at all.
  for (const std::string& report : Reports()) {
    if (report.find(text) != std::string::npos) return true;
  }
  return false;
}

namespace {

// The program's own schema upgrade, run on the database of `connectionString`.
void UpgradeDatabase(const std::string& connectionString) {
  // Leaves the process registry alone: tests may have opened theirs.
  EventReporting reporting(std::make_unique<RecordingEventSink>());
  // No version and no data-link directory: the module here only connects and runs the schema
  // check.
  const DataModuleOwner owner{reporting, Clock::System(), "", {}, {}};
  CommandContext context;
  DataModule module(owner, context);
  module.connectionString = connectionString;
  std::string reply;
  // Success needs both a connection and an empty schema-check error; the exception carries the
  // reply and the error one after the other.
  if (!module.SetConnectionString(&reply) || !module.lastSchemaCheck.error.empty()) {
    throw std::runtime_error("the schema upgrade of the template failed: " + reply + module.lastSchemaCheck.error);
  }
}

// Templates made by the upgrade are named after its sources, so that a changed
// upgrade never meets a template that an older one made.
std::string UpgradeSources() {
  std::string sources;
  // Concatenated in this fixed order, so an edit to any of the five sources changes the content
  // key and so the template's name.
  for (const char* file :
       {"schema_scripts.cc", "check_and_update_db.cc", "schema_probes.cc", "fk_stb_data.cc", "script_runner.cc"}) {
    sources += ReadSourceFile(std::string("src/db/schema/") + file);
  }
  return sources;
}

}  // namespace

std::unique_ptr<TestDatabase> UpgradedTestDatabase() {
  return std::make_unique<TestDatabase>("upgraded_" + ContentKey(UpgradeSources(), 8), UpgradeDatabase);
}

std::unique_ptr<TestDatabase> DemoClinicDatabase() {
  const std::string demo = ReadSourceFile("tests/fixtures/demo_clinic.sql");
  // The demo script's text joins the key, so editing the fixture also yields a new template.
  return std::make_unique<TestDatabase>("demo_" + ContentKey(UpgradeSources() + demo, 8),
                                        [&demo](const std::string& connectionString) {
                                          // The upgrade runs first; the demo batches then go
                                          // through a connection of their own.
                                          UpgradeDatabase(connectionString);
                                          Connection connection;
                                          connection.Open(connectionString);
                                          RunBatches(connection, demo);
                                        });
}

}  // namespace vardbro::testing
