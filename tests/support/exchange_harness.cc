/*
 * Builds an isolated installation for exchange tests and reads back what it logged. The
 * constructor points TMPDIR at the harness directory (the destructor removes it again), opens the
 * registry file there, turns on the event log and the file log, and keeps a raw pointer to the
 * recording sink that reporting_ takes over. Log reads the day's file by the manual clock, and
 * Events filters the recorded events by type. BinaryLiteral writes bytes as a PostgreSQL hex
 * decode call.
 */
#include "support/exchange_harness.h"

#include <cstdlib>
#include <stdexcept>

#include "host/registry/settings.h"

namespace vardbro::testing {

namespace {

std::unique_ptr<RecordingEventSink> NewSink(RecordingEventSink*& keep) {
  // The sink's address goes to `keep` before ownership moves to the reporting, so the harness can
  // still read the events afterwards.
  auto sink = std::make_unique<RecordingEventSink>();
  keep = sink.get();
  return sink;
}

}  // namespace

ExchangeHarness::ExchangeHarness()
    : clock_(std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now())),
      reporting_(NewSink(events_), clock_),
      owner_{reporting_, clock_, "5.0.0-test", directory / "datalinks", {}} {
  // The last argument 1 overwrites any TMPDIR already set.
  setenv("TMPDIR", directory.Path().c_str(), 1);
  OpenProcessRegistry(directory / "vardbro.reg");
  reporting_.SetupEventLog("/opt/vardbro/vardbro");
  reporting_.SetupFileLog();
}

ExchangeHarness::~ExchangeHarness() { unsetenv("TMPDIR"); }

std::unique_ptr<DataModule> ExchangeHarness::Module() { return std::make_unique<DataModule>(owner_, context); }

std::unique_ptr<DataModule> ExchangeHarness::Connected(const TestDatabase& database, SchemaCheckMode mode) {
  auto module = Module();
  module->connectionString = database.ConnectionString();
  std::string reply;
  if (!module->SetConnectionString(&reply, mode)) throw std::runtime_error("cannot connect the module: " + reply);
  return module;
}

std::string ExchangeHarness::Log(const std::string& prefix) const {
  return ReadFile(directory / "NV_Vardbro_LoggDir" / (prefix + FormatCompactDate(clock_.LocalNow()) + ".log"));
}

std::vector<RecordingEventSink::Event> ExchangeHarness::Events(EventType type) const {
  std::vector<RecordingEventSink::Event> ofType;
  for (const RecordingEventSink::Event& event : events_->Events()) {
    if (event.type == type) ofType.push_back(event);
  }
  return ofType;
}

std::string BinaryLiteral(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string literal = "decode('";
  for (const char byte : bytes) {
    // Two lowercase hex digits per byte, high nibble first: bytes 0x0A 0xFF give decode('0aff',
    // 'hex'). The cast to unsigned char keeps bytes above 0x7F from shifting as negative values.
    literal += kDigits[static_cast<unsigned char>(byte) >> 4];
    literal += kDigits[static_cast<unsigned char>(byte) & 0x0F];
  }
  return literal + "', 'hex')";
}

}  // namespace vardbro::testing
