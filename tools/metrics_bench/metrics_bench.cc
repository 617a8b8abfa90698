// What counting a command costs on the command path. Times, in one run and
// in alternating rounds, the recording of one command (its count and its
// duration) and the dispatcher's whole answer to "/Check_Connection", the
// cheapest command there is, which includes that recording; prints both and
// the recording's share of the dispatch. The HTTP server's own work per
// request comes on top, so the share of a served command is smaller still.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "command/command_handlers.h"
#include "command/command_host.h"
#include "command/command_key.h"
#include "command/dispatcher.h"
#include "host/logging/event_log.h"
#include "host/logging/event_reporting.h"

namespace vardbro {
namespace {

class BenchHost final : public CommandHost {
 public:
  EventReporting& Reporting() override { return reporting_; }
  const std::string& ProgramVersion() const override { return version_; }
  int FKRelease() const override { return 5; }
  void SetFKVersion() override {}

 private:
  EventReporting reporting_{std::make_unique<RecordingEventSink>()};
  std::string version_ = "bench";
};

template <typename Work>
double NanosecondsEach(int rounds, const Work& work) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) work();
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / rounds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

int Run() {
  constexpr int kRounds = 9;
  constexpr int kEach = 200000;
  BenchHost host;
  const CommandCipher cipher(DefaultCommandKey());
  const CommandHandlers handlers;
  const CommandDispatcher dispatcher(host, cipher, handlers);
  ProgramMetrics& metrics = host.Reporting().Metrics();
  size_t replies = 0;
  std::vector<double> recordings;
  std::vector<double> dispatches;
  for (int round = 0; round < kRounds; ++round) {
    recordings.push_back(NanosecondsEach(
        kEach, [&] { metrics.CommandServed("Check_Connection", outcome::kOk, std::chrono::microseconds(30)); }));
    dispatches.push_back(NanosecondsEach(
        kEach, [&] { replies += dispatcher.HTTPServerNorvidaFKCommandGet("/Check_Connection").size(); }));
  }
  const double recording = Median(recordings);
  const double dispatch = Median(dispatches);
  std::printf("recording of one command: %.0f ns (median of %d rounds of %d)\n", recording, kRounds, kEach);
  std::printf("dispatch of /Check_Connection, recording included: %.0f ns\n", dispatch);
  std::printf("recording / dispatch: %.3f\n", recording / dispatch);
  return replies > 0 ? 0 : 1;
}

}  // namespace
}  // namespace vardbro

int main() { return vardbro::Run(); }
