// The real vardbro (the build this tool was built with) under a sustained
// mixed load: 20 clients sending "Get_Version", "Check_Connection",
// "Check_Patient" (each client its own patient) and "Timer_FetchAllMessages"
// for a request-id, one after the other as fast as it answers, for the
// given number of minutes. It runs on an installation of its own: a copy of
// the demo clinic's database on the PostgreSQL test server, the agency
// simulator over TLS with the clinic certificate, the command server on the
// loopback only; its scheduler works as in a clinic (quick and full fetch
// runs). Prints, minute by minute, the program's resident memory, commands
// per second, the median times of the patient check and the fetch, the
// failures and the journal's rows, then the growth of the resident memory
// after the fifth minute. Asserts nothing; exits with 1 when a command
// failed or the program ended.
//
//   vardbro_soak [--minutes N]   (default 10, at most 1440)

#include <cstdio>
#include <string>
#include <thread>

#include "bench_support/bench_main.h"
#include "bench_support/process_figures.h"
#include "operations/request/request_ids.h"
#include "patient_bench/booked_patients.h"
#include "soak/mixed_clients.h"
#include "support/installation.h"

namespace vardbro::soak {
namespace {

using namespace std::chrono_literals;

constexpr int kClients = 20;
constexpr int kMostMinutes = 24 * 60;
constexpr int kFirstPatient = 30000;
// The soak's patients are booked on a day of their own, never checked by the
// program's daily run.
constexpr const char* kBookingDay = "2031-06-01";
// Growth is measured from the end of this minute, once pools and caches
// have filled.
constexpr int kSettledMinute = 5;
constexpr size_t kFailureTextLength = 300;

double MiB(long kib) { return kib / 1024.0; }

void PrintFailures(const std::map<std::string, int>& failures) {
  for (const auto& [text, count] : failures) {
    std::printf("    %5d x %s\n", count, text.substr(0, kFailureTextLength).c_str());
  }
}

int Run(int minutes) {
  if (minutes > kMostMinutes)
    throw std::runtime_error("a soak runs at most " + std::to_string(kMostMinutes) + " minutes");
  testing::Installation installation;
  testing::TestDatabase& database = installation.Database();
  patient_bench::AddBookedPatients(database, kFirstPatient, kClients, kBookingDay);
  const std::string pid = std::to_string(installation.Process().Pid());

  const SendCommand send = [&installation](int client, CommandKind kind) -> std::string {
    std::string command;
    switch (kind) {
      case CommandKind::Version:
        command = "Get_Version";
        break;
      case CommandKind::Connection:
        command = "Check_Connection";
        break;
      case CommandKind::PatientCheck:
        command = installation.ClinicCommand("Check_Patient", {{"patientnr", std::to_string(kFirstPatient + client)}});
        break;
      case CommandKind::Fetch:
        command = installation.ClinicCommand("Timer_FetchAllMessages",
                                             {{"requestid", NewRequestId()}, {"user_id", "19121212-1212"}});
        break;
    }
    const std::string reply = installation.Send(command);
    return reply.starts_with("OK:") ? "" : reply;
  };

  std::printf(
      "vardbro (%s build) under %d clients for %d minutes: Get_Version, Check_Connection, Check_Patient, "
      "Timer_FetchAllMessages in turn\n",
      VARDBRO_BENCH_BUILD_TYPE, kClients, minutes);
  std::printf("RSS at start: %.1f MiB\n\n", MiB(bench::StatusKiB("VmRSS", pid)));
  std::printf("minute  RSS MiB  cmd/s  Check_Patient p50 ms  fetch p50 ms  failed  journal rows\n");

  std::map<std::string, int> failures;
  std::vector<long> rss;
  bool ended = false;
  {
    MixedClients clients(kClients, send);
    const auto start = std::chrono::steady_clock::now();
    for (int minute = 1; minute <= minutes && !ended; ++minute) {
      std::this_thread::sleep_until(start + std::chrono::minutes(minute));
      const Figures figures = clients.Take();
      rss.push_back(bench::StatusKiB("VmRSS", pid));
      ended = rss.back() < 0;
      for (const auto& [text, count] : figures.failures) failures[text] += count;
      std::printf("%6d  %7.1f  %5.1f  %20.0f  %12.0f  %6d  %12s\n", minute, MiB(rss.back()), figures.Commands() / 60.0,
                  figures.MedianMilliseconds(CommandKind::PatientCheck), figures.MedianMilliseconds(CommandKind::Fetch),
                  figures.Failed(), database.Scalar("SELECT COUNT(*) FROM FK").c_str());
      std::fflush(stdout);
    }
  }

  std::printf("\npeak RSS (VmHWM): %.1f MiB\n", MiB(bench::StatusKiB("VmHWM", pid)));
  if (static_cast<int>(rss.size()) > kSettledMinute) {
    std::printf("RSS growth after minute %d: %.1f MiB (%.1f -> %.1f MiB over %zu minutes)\n", kSettledMinute,
                MiB(rss.back() - rss[kSettledMinute - 1]), MiB(rss[kSettledMinute - 1]), MiB(rss.back()),
                rss.size() - kSettledMinute);
  }
  if (ended) std::printf("\nFAILED: the program ended during the soak:\n%s\n", installation.Process().Stderr().c_str());
  if (!failures.empty()) {
    std::printf("\nFAILED commands (a reply that is not \"OK:\", or an error):\n");
    PrintFailures(failures);
    const std::string errors = installation.Log("GeneralError_");
    if (!errors.empty()) std::printf("\nGeneralError_ log of vardbro:\n%s\n", errors.substr(0, 4000).c_str());
  }
  return ended || !failures.empty() ? 1 : 0;
}

}  // namespace
}  // namespace vardbro::soak

int main(int argc, char** argv) {
  return vardbro::bench::RunSized(argc, argv, "vardbro_soak", "--minutes", 10, vardbro::soak::Run);
}
