#pragma once

#include <memory>
#include <string>

#include "host/logging/event_log.h"
#include "program/service/norvidafk.h"
#include "support/temp_dir.h"
#include "util/manual_clock.h"

namespace vardbro::testing {

// A service module on an installation of its own: a registry file and a
// temporary directory (with the logs) in a fresh directory, events recorded
// instead of sent to the system log, the clock standing at a fixed moment.
class TestModule {
 public:
  TestModule();
  ~TestModule();

  // Creates the module; settings written before this call are seen by it.
  ServiceModule& Create(bool asService = false);
  ServiceModule& Module() { return *module_; }

  const TempDir& Dir() const { return dir_; }
  ManualClock& Clock() { return clock_; }
  const RecordingEventSink& Events() const { return *events_; }
  // The log file of `prefix` for the clock's day.
  std::string Log(const std::string& prefix) const;

 private:
  TempDir dir_;
  ManualClock clock_{LocalDateTime{2026, 12, 12, 10, 0, 0}};
  RecordingEventSink* events_ = nullptr;
  std::unique_ptr<ServiceModule> module_;
};

}  // namespace vardbro::testing
