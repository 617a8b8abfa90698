// What applying FK's queued claim answers costs: one full fetch run of the
// engine (FetchAllMessages, in this process, as the scheduler runs it)
// that fetches and applies N queued submission answers (SubmitClaimResponse.v4)
// for N sent baskets of ten lines, from the agency simulator over TLS with the
// clinic certificate, into a copy of the demo clinic's database on the
// PostgreSQL test server with the bookkeeping on (a voucher per answer).
// Against the baseline of the same run: the same answers' SQL issued directly
// over ODBC on one connection, one transaction per answer (DirectApply).
// Prints answers per second, the ratio, the run's peak resident memory and,
// to show where the time goes, the same number of bare GetMessage exchanges
// (libcurl, the empty queue). Asserts nothing; exits with 1 when an answer
// was not applied.
//
//   vardbro_fetch_bench [--answers N]   (default 1000)

#include <cstdio>
#include <memory>
#include <string>

#include "bench_support/bench_main.h"
#include "bench_support/process_figures.h"
#include "claims_bench/agency_post.h"
#include "claims_bench/bench_baskets.h"
#include "fetch_bench/direct_apply.h"
#include "fetch_bench/sent_baskets.h"
#include "inbound/message_fetch.h"
#include "support/in_process_agency.h"
#include "support/installation.h"
#include "tanden/model/message_writer.h"
#include "tanden/port/tanden_hosts.h"
#include "tanden/port/tanden_operations.h"
#include "tanden/transport/soap_envelope.h"

namespace vardbro::fetch_bench {
namespace {

using bench::SecondsSince;
using bench::StatusKiB;
using Clock = bench::SteadyClock;

constexpr int kFirstBasket = 30000;
constexpr int kWarmUpAnswers = 10;
constexpr const char* kClinic = "123456";

// The engine's agency services as the scheduler has them.
class Engine {
 public:
  explicit Engine(const testing::Installation& installation) : agency_(installation) {}

  // Connects once, so that the practice database has the program's tables
  // and columns before the bench adds its rows.
  void UpgradeSchema(const testing::TestDatabase& database) { agency_.Harness().Connected(database); }
  void FetchAll() { FetchAllMessages(agency_.Services(), FetchMode::Full); }
  std::string Errors() { return agency_.Harness().Log("GeneralError_"); }

 private:
  testing::InProcessAgency agency_;
};

struct EngineRun {
  double seconds = 0;
  long rssBefore = 0;   // KiB
  long peak = 0;        // KiB, VmHWM after the run
  long peakGrowth = 0;  // KiB, VmHWM after minus before
  std::string applied;
};

void Enqueue(testing::AgencySimulator& simulator, int first, int count) {
  for (int basket = first; basket < first + count; ++basket) simulator.Enqueue(kClinic, ApprovedAnswerSlot(basket));
}

// How many of the baskets got the answer's amount, and a voucher with it.
std::string Applied(testing::TestDatabase& database, int first, int count) {
  const std::string range = " BETWEEN " + std::to_string(first) + " AND " + std::to_string(first + count - 1);
  return database.Scalar("SELECT COUNT(*) FROM M_KUNDKORG WHERE CLAIMAMOUNT > 0 AND FKGODKAND = 'T' AND KUNDKORGNR" +
                         range) +
         " baskets, " + database.Scalar("SELECT COUNT(*) FROM M_BOKFORING_RT WHERE VERIFIKATIONNR" + range) +
         " vouchers, " + database.Scalar("SELECT COUNT(*) FROM M_HANDELSE WHERE STATUS = 'A' AND KUNDKORGNR" + range) +
         " lines";
}

std::string Expected(int count) {
  return std::to_string(count) + " baskets, " + std::to_string(count) + " vouchers, " +
         std::to_string(count * claims_bench::kLinesPerBasket) + " lines";
}

std::string EmptyQueueRequest() {
  tanden::GetMessageRequest request;
  request.requestId = "5e0c8a52-ffff-4000-8000-000000000001";
  request.organizationNumber = tanden::Decimal("5566778899");
  request.vendorName = "Norvida";
  request.userId = "191212121212";
  request.clinicId = tanden::Decimal(kClinic);
  return SoapRequestEnvelope(tanden::WriteMessageText(request, tanden::TandenHosts{}.TypesNamespace()));
}

int Run(int answers) {
  testing::Installation installation;
  installation.Stop();  // the program's own scheduler must not fetch; this process does
  testing::TestDatabase& database = installation.Database();
  testing::AgencySimulator& simulator = installation.Simulator();
  Engine engine(installation);
  engine.UpgradeSchema(database);

  // Three sets of baskets, each with its warm-up: the engine's run, its run
  // without the database event log's step entries, the baseline's.
  const int setSize = kWarmUpAnswers + answers;
  AddSentBaskets(database, kFirstBasket, 3 * setSize);
  AddDirectAnswerCounter(database);

  std::printf("One full fetch run applying %d queued SubmitClaimResponse.v4 answers (%d-line baskets, vouchers on)\n",
              answers, claims_bench::kLinesPerBasket);
  std::printf("vardbro: %s build, in process; baseline: the answers' SQL over ODBC, one transaction per answer\n\n",
              VARDBRO_BENCH_BUILD_TYPE);

  // The engine: warmed up (connect, schema check, certificate) by a run of
  // its own, then one run over every queued answer.
  const auto timedRun = [&](int first) {
    Enqueue(simulator, first, kWarmUpAnswers);
    engine.FetchAll();
    Enqueue(simulator, first + kWarmUpAnswers, answers);
    EngineRun run;
    const long peakBefore = StatusKiB("VmHWM");
    run.rssBefore = StatusKiB("VmRSS");
    const Clock::time_point start = Clock::now();
    engine.FetchAll();
    run.seconds = SecondsSince(start);
    run.peak = StatusKiB("VmHWM");
    run.peakGrowth = run.peak - peakBefore;
    run.applied = Applied(database, first + kWarmUpAnswers, answers);
    return run;
  };
  const EngineRun engineRun = timedRun(kFirstBasket);
  // The demo clinic writes the bookkeeping's START/SLUT entries to its
  // event log (LOGGNING); how much of the run they are:
  database.Execute("UPDATE FIELDCOUNTERS SET COUNTER = 0 WHERE TABLENAME = 'Sirka' AND FIELDNAME = 'Loggining_RT'");
  const EngineRun quietRun = timedRun(kFirstBasket + setSize);
  const int directFirst = kFirstBasket + 2 * setSize;

  // The baseline, warmed up the same way.
  DirectApply direct(database.ConnectionString());
  for (int basket = directFirst; basket < directFirst + kWarmUpAnswers; ++basket) {
    direct.Apply(basket, ApprovedAnswerSlot(basket));
  }
  const Clock::time_point directStart = Clock::now();
  for (int basket = directFirst + kWarmUpAnswers; basket < directFirst + kWarmUpAnswers + answers; ++basket) {
    direct.Apply(basket, ApprovedAnswerSlot(basket));
  }
  const double directSeconds = SecondsSince(directStart);
  const std::string directApplied = Applied(database, directFirst + kWarmUpAnswers, answers);

  // Where the engine's time goes: its GetMessage calls (one per answer and
  // the empty queue's) made bare.
  claims_bench::AgencyPost agency({.endpoint = simulator.Endpoint(),
                                   .authorityFile = simulator.Pki() / "ca.pem",
                                   .certificateFile = simulator.Pki() / "clinic.pem",
                                   .keyFile = simulator.Pki() / "clinic-key.pem"});
  const std::string action = tanden::TandenHosts{.actionHost = testing::Installation::kActionHost}.SoapAction(
      tanden::TandenOperationNamed("FK_TV_GetMessage"));
  const std::string envelope = EmptyQueueRequest();
  agency.Post(action, envelope);
  const Clock::time_point exchangeStart = Clock::now();
  for (int call = 0; call <= answers; ++call) agency.Post(action, envelope);
  const double exchangeSeconds = SecondsSince(exchangeStart);

  std::printf("                     answers/s  ms/answer\n");
  const double engineSeconds = engineRun.seconds;
  std::printf("vardbro fetch run    %9.1f  %9.3f\n", answers / engineSeconds, 1000 * engineSeconds / answers);
  std::printf("  without step log   %9.1f  %9.3f   (Loggining_RT 0: no START/SLUT entries in LOGGNING)\n",
              answers / quietRun.seconds, 1000 * quietRun.seconds / answers);
  std::printf("baseline SQL         %9.1f  %9.3f\n", answers / directSeconds, 1000 * directSeconds / answers);
  std::printf("bare GetMessage      %9.1f  %9.3f   (libcurl TLS exchange, %d calls; not in the baseline)\n",
              answers / exchangeSeconds, 1000 * exchangeSeconds / answers, answers + 1);
  std::printf("\nvardbro/baseline time: %.2f   (goal <= 1.5)\n", engineSeconds / directSeconds);
  std::printf("  without the step log: %.2f; without the step log and the bare exchanges' time: %.2f\n",
              quietRun.seconds / directSeconds, (quietRun.seconds - exchangeSeconds) / directSeconds);
  std::printf("peak RSS of the process: %ld KiB; growth of the peak during the run: %ld KiB (RSS before: %ld KiB)\n",
              engineRun.peak, engineRun.peakGrowth, engineRun.rssBefore);

  const std::string expected = Expected(answers);
  std::printf("\napplied: vardbro %s; without step log %s; baseline %s\n", engineRun.applied.c_str(),
              quietRun.applied.c_str(), directApplied.c_str());
  if (engineRun.applied == expected && quietRun.applied == expected && directApplied == expected) return 0;
  std::printf("FAILED: expected %s each\n", expected.c_str());
  const std::string errors = engine.Errors();
  if (!errors.empty()) std::printf("\nGeneralError_ log of the run:\n%s\n", errors.substr(0, 4000).c_str());
  return 1;
}

}  // namespace
}  // namespace vardbro::fetch_bench

int main(int argc, char** argv) {
  return vardbro::bench::RunSized(argc, argv, "vardbro_fetch_bench", "--answers", 1000, vardbro::fetch_bench::Run);
}
