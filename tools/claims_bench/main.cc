// What "Submit_Claim_Kundkorg" costs end to end: the real vardbro (the build
// this tool was built with) on an installation of its own, sent a 10-line
// basket over HTTP, reading and writing the demo clinic's practice database
// on the PostgreSQL test server and submitting to the agency simulator over
// TLS with the clinic certificate; with 1 and with 20 clients at a time.
// Against the floor of the same run at the same concurrency: the command's
// SQL run directly over ODBC (basket query, sent marks, journal row, the
// write-back of journal and basket) and one bare libcurl exchange of the
// same SubmitClaim request. Every basket is submitted once. Prints commands
// per second, their ratio and every command that failed (any reply that is
// not "OK:"); asserts nothing, exits with 1 when a command failed.
//
//   vardbro_claims_bench [--commands N]   (N per run, default 200)

#include <cstdio>
#include <string>
#include <vector>

#include "bench_support/bench_main.h"
#include "claims_bench/basket_statement.h"
#include "claims_bench/bench_baskets.h"
#include "claims_bench/claim_envelope.h"
#include "claims_bench/concurrent_run.h"
#include "claims_bench/floor_submission.h"
#include "support/data_module_harness.h"
#include "support/installation.h"
#include "tanden/port/tanden_hosts.h"
#include "tanden/port/tanden_operations.h"

namespace vardbro::claims_bench {
namespace {

constexpr int kFirstBasket = 20000;
constexpr int kClientCounts[] = {1, 20};
constexpr size_t kFailureTextLength = 300;

// Stops the benchmark when the baskets it made would not all go to FK: the
// figures would then measure something else.
void CheckEveryLineGoesToFK(const StatementResult& lines) {
  if (lines.rows.size() != kLinesPerBasket) {
    throw std::runtime_error("the bench basket has " + std::to_string(lines.rows.size()) + " lines");
  }
  for (const ResultRow& line : lines.rows) {
    if (line[ColumnIndex(lines, "diagnoskod")].AsString().empty() ||
        line[ColumnIndex(lines, "fk_kod")].AsString().empty() || line[ColumnIndex(lines, "SUBNAMN")].IsNull()) {
      throw std::runtime_error("a line of the bench basket would not go to FK");
    }
  }
}

// Baskets numbered on from `next`: one for each command and one to warm up.
std::vector<int> TakeBaskets(int& next, int commands) {
  std::vector<int> baskets;
  for (int i = 0; i <= commands; ++i) baskets.push_back(next++);
  return baskets;
}

// Submits the last basket alone and untimed, and leaves the others.
void WarmUp(std::vector<int>& baskets, const SubmitterFactory& makeSubmitter) {
  RunConcurrently(1, {baskets.back()}, makeSubmitter);
  baskets.pop_back();
}

void PrintFailures(const std::string& what, const RunResult& run) {
  if (run.Failed() == 0) return;
  std::printf("  %s: %d of %d failed\n", what.c_str(), run.Failed(), run.commands);
  for (const auto& [text, count] : run.failures) {
    std::printf("    %5d x %s\n", count, text.substr(0, kFailureTextLength).c_str());
  }
}

int Run(int commands) {
  testing::Installation installation;
  testing::TestDatabase& database = installation.Database();
  int next = kFirstBasket;
  const int runs = static_cast<int>(std::size(kClientCounts)) * 2;
  AddBaskets(database, next, runs * (commands + 1));
  AddFloorCounter(database);

  // The basket query as the command opens it, and the request it maps to.
  testing::DataModuleHarness harness;
  const auto module = harness.Connected(database);
  BasketStatement basket(*module, next);
  Connection connection;
  connection.Open(database.ConnectionString());
  const StatementResult lines = RunStatement(connection, basket.Text(), basket.ValuesFor(next));
  CheckEveryLineGoesToFK(lines);

  testing::AgencySimulator& simulator = installation.Simulator();
  const FloorPlan floor{.connectionString = database.ConnectionString(),
                        .basket = std::move(basket),
                        .agency = {.endpoint = simulator.Endpoint(),
                                   .authorityFile = simulator.Pki() / "ca.pem",
                                   .certificateFile = simulator.Pki() / "clinic.pem",
                                   .keyFile = simulator.Pki() / "clinic-key.pem"},
                        .soapAction = tanden::TandenHosts{.actionHost = testing::Installation::kActionHost}.SoapAction(
                            tanden::TandenOperationNamed("FK_TV_SubmitClaim_v4")),
                        .envelope = SubmitClaimEnvelope(lines, kRequestIdMark)};

  const SubmitterFactory vardbro = [&installation] {
    return [&installation](int basketNumber) -> std::string {
      const std::string reply = installation.Send(installation.ClinicCommand(
          "Submit_Claim_Kundkorg", {{"kundkorgnr", std::to_string(basketNumber)}, {"prislistetyp", "2"}}));
      return reply.starts_with("OK:") ? "" : reply;
    };
  };
  const SubmitterFactory bare = [&floor] {
    auto submission = std::make_shared<FloorSubmission>(floor);
    return [submission](int basketNumber) { return submission->Submit(basketNumber); };
  };

  std::printf("Submit_Claim_Kundkorg of a %d-line basket, %d commands a run, each basket once\n", kLinesPerBasket,
              commands);
  std::printf("vardbro: %s build; floor: the command's SQL over ODBC + one libcurl TLS exchange\n\n",
              VARDBRO_BENCH_BUILD_TYPE);
  std::printf("clients  vardbro cmd/s  floor cmd/s  vardbro/floor time  failed vardbro/floor  agency got\n");
  std::vector<std::pair<std::string, RunResult>> outcomes;
  for (const int clients : kClientCounts) {
    std::vector<int> ourBaskets = TakeBaskets(next, commands);
    WarmUp(ourBaskets, vardbro);
    simulator.Reset();
    const RunResult ours = RunConcurrently(clients, ourBaskets, vardbro);
    const size_t sent = simulator.Received().size();
    std::vector<int> floorBaskets = TakeBaskets(next, commands);
    WarmUp(floorBaskets, bare);
    const RunResult least = RunConcurrently(clients, floorBaskets, bare);
    std::printf("%7d  %13.1f  %11.1f  %18.2f  %14d/%-5d %10zu\n", clients, ours.PerSecond(), least.PerSecond(),
                ours.seconds / least.seconds, ours.Failed(), least.Failed(), sent);
    outcomes.emplace_back("vardbro, clients " + std::to_string(clients), ours);
    outcomes.emplace_back("floor, clients " + std::to_string(clients), least);
  }

  int failed = 0;
  for (const auto& [what, run] : outcomes) failed += run.Failed();
  if (failed == 0) return 0;
  std::printf("\nFAILED commands (a reply that is not \"OK:\", or an error):\n");
  for (const auto& [what, run] : outcomes) PrintFailures(what, run);
  const std::string errors = installation.Log("GeneralError_");
  if (!errors.empty()) std::printf("\nGeneralError_ log of vardbro:\n%s\n", errors.substr(0, 4000).c_str());
  return 1;
}

}  // namespace
}  // namespace vardbro::claims_bench

int main(int argc, char** argv) {
  return vardbro::bench::RunSized(argc, argv, "vardbro_claims_bench", "--commands", 200, vardbro::claims_bench::Run);
}
