/*
 * Tests RenderStatusMetrics at a fixed moment so that day counts do not depend on when the test
 * runs. The first test builds four slots that cover the branches of PerOrganisation: a reachable
 * database, an unreachable one, a repeated organisation number, and a slot with no database whose
 * certificate was not found. It checks that the program's own rendering comes first unchanged,
 * then compares the rest byte for byte. The second test checks that a snapshot without slots still
 * writes every family header, but no organisation label.
 */
#include "program/status/status_metrics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "util/manual_clock.h"

namespace vardbro {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The fixed moment both the clock and the snapshot use, so ProgramMetrics and the day counts
// agree.
const TimePoint kNow = FromLocal(LocalDateTime{2026, 12, 14, 9, 30, 0});

// Builds a slot that names a database, reachable or not. Tests that need no database clear
// namesDatabase afterwards.
SlotStatus Slot(int number, std::string orgnr, bool reachable) {
  SlotStatus slot;
  slot.number = number;
  slot.orgnr = std::move(orgnr);
  slot.namesDatabase = true;
  slot.database.reachable = reachable;
  return slot;
}

TEST(StatusMetricsTest, TheProgramsFamiliesAreFollowedByTheGaugesOfTheSnapshot) {
  ManualClock clock(kNow);
  ProgramMetrics metrics(clock);
  metrics.CommandServed("Get_Version", outcome::kOk, Seconds(0.01));

  StatusSnapshot snapshot;
  snapshot.takenAt = kNow;
  // The fraction is kept: the uptime gauge prints 3600.5, not a whole number of seconds.
  snapshot.uptime = Seconds(3600.5);
  // 52428800 bytes is 50 MiB. The gauge prints the raw byte count.
  snapshot.residentBytes = 52428800;
  SlotStatus first = Slot(1, "556677-8899", true);
  first.database.pending = 2;
  first.database.failed = 1;
  // 10 days and 1 hour ahead floors to 10 whole days.
  first.certificate = {"0A1B", kNow + 10 * 24h + 1h, ""};
  SlotStatus away = Slot(2, "559900-0011", false);
  // 36 hours ago is minus 1.5 days, which floors to -2, not -1.
  away.certificate = {"0C", kNow - 36h, ""};
  SlotStatus again = Slot(3, "556677-8899", true);  // the same organisation again: counted once
  // These 7 never appear, because the label "556677-8899" was already taken by slot 1.
  again.database.pending = 7;
  // With no database and no end time, this organisation gets no sample in any family, so its label
  // never appears.
  SlotStatus noDatabase = Slot(4, "551122-3344", false);
  noDatabase.namesDatabase = false;
  noDatabase.certificate = {"0D", std::nullopt, ""};  // named, not found: no sample
  snapshot.slots = {first, away, again, noDatabase};

  std::string programs;
  metrics.Render(programs);
  const std::string text = RenderStatusMetrics(snapshot, metrics);
  // The program's families must come unchanged at the very start, so everything after
  // programs.size() belongs to the status gauges.
  ASSERT_THAT(text, StartsWith(programs));
  EXPECT_THAT(programs, HasSubstr("vardbro_commands_total{command=\"Get_Version\",outcome=\"ok\"} 1\n"));
  EXPECT_EQ(text.substr(programs.size()),
            "# HELP vardbro_answers_pending Answers from FK kept in the practice database and not yet applied.\n"
            "# TYPE vardbro_answers_pending gauge\n"
            "vardbro_answers_pending{organisation=\"556677-8899\"} 2\n"
            "# HELP vardbro_answers_failed Answers from FK kept in the practice database and left for an operator "
            "(failed too often or unreadable).\n"
            "# TYPE vardbro_answers_failed gauge\n"
            "vardbro_answers_failed{organisation=\"556677-8899\"} 1\n"
            "# HELP vardbro_database_up Whether the organisation's practice database answered (1) or not (0).\n"
            "# TYPE vardbro_database_up gauge\n"
            "vardbro_database_up{organisation=\"556677-8899\"} 1\n"
            "vardbro_database_up{organisation=\"559900-0011\"} 0\n"
            "# HELP vardbro_certificate_expiry_days Whole days until the organisation's client certificate ends "
            "(negative once it has ended).\n"
            "# TYPE vardbro_certificate_expiry_days gauge\n"
            "vardbro_certificate_expiry_days{organisation=\"556677-8899\"} 10\n"
            "vardbro_certificate_expiry_days{organisation=\"559900-0011\"} -2\n"
            "# HELP vardbro_process_resident_memory_bytes Resident memory of the vardbro process.\n"
            "# TYPE vardbro_process_resident_memory_bytes gauge\n"
            "vardbro_process_resident_memory_bytes 52428800\n"
            "# HELP vardbro_uptime_seconds Seconds since the program started.\n"
            "# TYPE vardbro_uptime_seconds gauge\n"
            "vardbro_uptime_seconds 3600.5\n");
}

TEST(StatusMetricsTest, WithoutSlotsOnlyTheProcessHasSamples) {
  ManualClock clock(kNow);
  ProgramMetrics metrics(clock);
  StatusSnapshot snapshot;
  snapshot.takenAt = kNow;
  const std::string text = RenderStatusMetrics(snapshot, metrics);
  EXPECT_THAT(text, HasSubstr("# TYPE vardbro_answers_pending gauge\n# HELP vardbro_answers_failed"));
  // A default snapshot has zero uptime, and the process gauges are written even without slots.
  EXPECT_THAT(text, HasSubstr("vardbro_uptime_seconds 0\n"));
  EXPECT_EQ(text.find("organisation="), std::string::npos);
}

}  // namespace
}  // namespace vardbro
