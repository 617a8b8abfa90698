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
  reporting_.SetMessageList([this](std::string line) {
    std::lock_guard lock(mutex_);
    reports_.push_back(std::move(line));
  });
}

std::unique_ptr<TDM2> DataModuleHarness::Module() { return std::make_unique<TDM2>(owner, context); }

std::unique_ptr<TDM2> DataModuleHarness::Connected(const TestDatabase& database) {
  auto module = Module();
  module->GlobConnectionString1 = database.ConnectionString();
  std::string reply;
  if (!module->SetConnectionString(&reply)) throw std::runtime_error("cannot connect the module: " + reply);
  return module;
}

void DataModuleHarness::WriteDataLink(const std::string& fileName, const std::string& providerString) {
  const std::string text = "[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n" + providerString + "\r\n";
  WriteFile(owner.dataLinkDirectory / fileName, "\xFF\xFE" + Utf8ToUtf16Le(text));
}

std::vector<std::string> DataModuleHarness::Reports() const {
  std::lock_guard lock(mutex_);
  return reports_;
}

bool DataModuleHarness::Reported(const std::string& text) const {
  for (const std::string& report : Reports()) {
    if (report.find(text) != std::string::npos) return true;
  }
  return false;
}

std::unique_ptr<TestDatabase> UpgradedTestDatabase() {
  return std::make_unique<TestDatabase>("upgraded", [](const std::string& connectionString) {
    // Leaves the process registry alone: tests may have opened theirs.
    EventReporting reporting(std::make_unique<RecordingEventSink>());
    const DataModuleOwner owner{reporting, Clock::System(), "", {}, {}};
    CommandContext context;
    TDM2 module(owner, context);
    module.GlobConnectionString1 = connectionString;
    std::string reply;
    if (!module.SetConnectionString(&reply) || !module.lastSchemaCheck.error.empty()) {
      throw std::runtime_error("the schema upgrade of the template failed: " + reply + module.lastSchemaCheck.error);
    }
  });
}

}  // namespace vardbro::testing
