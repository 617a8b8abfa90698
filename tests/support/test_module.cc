/*
 * Sets up a throwaway installation for a ServiceModule: the constructor points TMPDIR and the
 * process registry into a fresh directory, Create builds the module with a recording event sink
 * and the manual clock, and the destructor destroys the module before unsetting TMPDIR.
 */
#include "support/test_module.h"

#include <cstdlib>

#include "host/registry/settings.h"

namespace vardbro::testing {

TestModule::TestModule() {
  setenv("TMPDIR", dir_.Path().c_str(), 1);
  OpenProcessRegistry(dir_ / "vardbro.reg");
}

TestModule::~TestModule() {
  module_.reset();
  unsetenv("TMPDIR");
}

ServiceModule& TestModule::Create(bool asService) {
  auto sink = std::make_unique<RecordingEventSink>();
  // Non-owning pointer into the sink the module takes over; valid only while module_ lives.
  events_ = sink.get();
  module_ = std::make_unique<ServiceModule>(
      ServiceModule::Environment{asService, "/opt/vardbro/vardbro", dir_ / "vardbro.reg", std::move(sink), &clock_});
  return *module_;
}

std::string TestModule::Log(const std::string& prefix) const {
  return ReadFile(dir_ / "NV_Vardbro_LoggDir" / (prefix + FormatCompactDate(clock_.LocalNow()) + ".log"));
}

}  // namespace vardbro::testing
