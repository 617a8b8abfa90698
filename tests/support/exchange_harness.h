#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/data_module.h"
#include "host/logging/event_log.h"
#include "host/logging/event_reporting.h"
#include "support/temp_dir.h"
#include "support/test_database.h"
#include "util/manual_clock.h"

namespace vardbro::testing {

// Data modules for exchanges with FK, on an installation of the test's own: a
// registry file and a temporary directory (with the log files) in a fresh
// directory, the event log and the file logs both on and the events recorded,
// and a clock that stands at the moment the harness was made until moved.
class ExchangeHarness {
 public:
  ExchangeHarness();
  ~ExchangeHarness();
  ExchangeHarness(const ExchangeHarness&) = delete;
  ExchangeHarness& operator=(const ExchangeHarness&) = delete;

  std::unique_ptr<DataModule> Module();
  // A module connected to `database` (its connect must succeed).
  std::unique_ptr<DataModule> Connected(const TestDatabase& database,
                                        SchemaCheckMode mode = SchemaCheckMode::OncePerDatabase);

  // The log file of `prefix` for the clock's day; empty when there is none.
  std::string Log(const std::string& prefix) const;
  // The recorded events of that type, oldest first.
  std::vector<RecordingEventSink::Event> Events(EventType type) const;

  ManualClock& Clock() { return clock_; }
  EventReporting& Reporting() { return reporting_; }
  const DataModuleOwner& Owner() const { return owner_; }

  TempDir directory;
  CommandContext context;

 private:
  ManualClock clock_;
  RecordingEventSink* events_;
  EventReporting reporting_;
  DataModuleOwner owner_;
};

// `bytes` as a binary value in a PostgreSQL statement: decode('<hex>', 'hex').
std::string BinaryLiteral(std::string_view bytes);

}  // namespace vardbro::testing
