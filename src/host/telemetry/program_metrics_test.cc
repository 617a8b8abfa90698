/*
 * Tests ProgramMetrics against a manual clock. Each test feeds it exchange, command, fetch, answer
 * and update events, then checks the last record kept per certificate or slot and the counters and
 * histograms it renders. The clock advances only where a test compares a record's time, so `at`
 * can be checked against Now() directly.
 */
#include "host/telemetry/program_metrics.h"

#include <gtest/gtest.h>

#include "util/manual_clock.h"

namespace vardbro {
namespace {

using namespace std::chrono_literals;

class ProgramMetricsTest : public testing::Test {
 protected:
  // clock_ is declared before metrics_, and members are built in declaration order, so the clock
  // exists when metrics_ takes a reference to it.
  ManualClock clock_{LocalDateTime{2026, 12, 14, 9, 0, 0}};
  ProgramMetrics metrics_{clock_};
};

TEST_F(ProgramMetricsTest, EachExchangeIsRememberedAsTheLastOfItsCertificate) {
  metrics_.AgencyExchanged("0a1b", "FK_TV_GetMessage", outcome::kOk, "", 20ms);
  clock_.Advance(5min);
  metrics_.AgencyExchanged("0a1b", "FK_TV_SubmitClaim_v4", outcome::kTimeout, "Timeout waiting for FK", 30s);
  metrics_.AgencyExchanged("ffee", "FK_TV_GetMessage", outcome::kOk, "", 10ms);

  const std::optional<AgencyExchangeRecord> last = metrics_.LastExchangeWith("0a1b");
  ASSERT_TRUE(last);
  EXPECT_EQ(last->operation, "FK_TV_SubmitClaim_v4");
  EXPECT_EQ(last->outcome, "timeout");
  EXPECT_EQ(last->detail, "Timeout waiting for FK");
  EXPECT_EQ(last->at, clock_.Now());
  // A serial that never exchanged anything gives no record rather than an empty one.
  EXPECT_FALSE(metrics_.LastExchangeWith("1234"));
  EXPECT_EQ(metrics_.AgencyExchanges().Value({"FK_TV_GetMessage", "ok"}), 2u);
  EXPECT_EQ(metrics_.AgencyExchangeDurations().Count({"FK_TV_SubmitClaim_v4"}), 1u);
}

TEST_F(ProgramMetricsTest, CertificatesBeyondTheLimitAreCountedButNotRemembered) {
  // Serials run from 0 to limit+4, so the serial numbered exactly kMaxCertificatesRemembered is
  // the first one beyond the limit.
  for (size_t i = 0; i < ProgramMetrics::kMaxCertificatesRemembered + 5; ++i) {
    metrics_.AgencyExchanged("serial" + std::to_string(i), "FK_TV_GetMessage", outcome::kOk, "", 1ms);
  }
  EXPECT_TRUE(metrics_.LastExchangeWith("serial0"));
  EXPECT_FALSE(metrics_.LastExchangeWith("serial" + std::to_string(ProgramMetrics::kMaxCertificatesRemembered)));
  // The counter counts every exchange, including the five whose certificates were not remembered.
  EXPECT_EQ(metrics_.AgencyExchanges().Value({"FK_TV_GetMessage", "ok"}),
            ProgramMetrics::kMaxCertificatesRemembered + 5);
}

TEST_F(ProgramMetricsTest, LongDetailsAreCut) {
  // 1000 characters go in, and the kept detail is cut to kDetailLength.
  metrics_.UpdateChecked(outcome::kError, std::string(1000, 'x'));
  ASSERT_TRUE(metrics_.LastUpdateCheck());
  EXPECT_EQ(metrics_.LastUpdateCheck()->detail.size(), ProgramMetrics::kDetailLength);
  SlotFetchRecord fetched;
  fetched.mode = "full";
  fetched.lastError = std::string(1000, 'y');
  metrics_.SlotFetched(3, fetched);
  EXPECT_EQ(metrics_.LastFetchOfSlot(3)->lastError.size(), ProgramMetrics::kDetailLength);
  // A slot that was never fetched has no record.
  EXPECT_FALSE(metrics_.LastFetchOfSlot(4));
}

TEST_F(ProgramMetricsTest, TheRenderedFamiliesFollowTheNamingConventions) {
  metrics_.CommandServed("Get_Version", outcome::kOk, 2ms);
  metrics_.FetchRunEnded("full", outcome::kOk);
  metrics_.AnswerProcessed("SubmitClaimResponse.v4", outcome::kApplied);
  metrics_.UpdateChecked(outcome::kCurrent, "4.26.0 is the latest");
  std::string out;
  metrics_.Render(out);
  // Each line only has to appear somewhere in the output, so family order and other families are
  // not checked. The 2 ms command falls in the 0.005 s bucket. The database failure counter is
  // rendered as 0 even though nothing fed it.
  for (const char* line : {
           "# TYPE vardbro_commands_total counter\n",
           "vardbro_commands_total{command=\"Get_Version\",outcome=\"ok\"} 1\n",
           "# TYPE vardbro_command_duration_seconds histogram\n",
           "vardbro_command_duration_seconds_bucket{command=\"Get_Version\",le=\"0.005\"} 1\n",
           "# TYPE vardbro_fk_exchanges_total counter\n",
           "# TYPE vardbro_fk_exchange_duration_seconds histogram\n",
           "vardbro_fetch_runs_total{mode=\"full\",outcome=\"ok\"} 1\n",
           "vardbro_fetch_answers_total{kind=\"SubmitClaimResponse.v4\",outcome=\"applied\"} 1\n",
           "vardbro_database_connect_failures_total 0\n",
           "vardbro_update_checks_total{outcome=\"current\"} 1\n",
       }) {
    // On failure, the missing line and the whole rendering are printed.
    EXPECT_NE(out.find(line), std::string::npos) << line << "\nin\n" << out;
  }
}

}  // namespace
}  // namespace vardbro
