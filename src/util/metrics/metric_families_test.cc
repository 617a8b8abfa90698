/*
 * Checks the families against exact exposition text: ordering by label values, cumulative
 * histogram buckets, escaping, whole-family gauge replacement, refusal of bad names, the series
 * cap, recording from many threads and number formatting. Rendered gathers one family's output
 * into a fresh string so each test compares the whole text at once.
 */
#include "util/metrics/metric_families.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <thread>

namespace vardbro {
namespace {

std::string Rendered(const MetricFamily& family) {
  std::string out;
  family.Render(out);
  return out;
}

TEST(MetricFamiliesTest, ACounterRendersEachSeriesWithItsLabelsInOrder) {
  CounterFamily commands("vardbro_commands_total", "Commands served.", {"command", "outcome"});
  commands.Add({"Get_Version", "ok"});
  commands.Add({"Check_Patient", "error"}, 2);
  commands.Add({"Get_Version", "ok"});
  // Get_Version was added twice with the default amount 1, so it shows 2; Check_Patient sorts
  // first because "C" < "G".
  EXPECT_EQ(Rendered(commands),
            "# HELP vardbro_commands_total Commands served.\n"
            "# TYPE vardbro_commands_total counter\n"
            "vardbro_commands_total{command=\"Check_Patient\",outcome=\"error\"} 2\n"
            "vardbro_commands_total{command=\"Get_Version\",outcome=\"ok\"} 2\n");
  EXPECT_EQ(commands.Value({"Get_Version", "ok"}), 2u);
  // A tuple never recorded reads 0, and Value goes through Existing, so reading it creates no
  // series.
  EXPECT_EQ(commands.Value({"Get_Version", "error"}), 0u);
}

TEST(MetricFamiliesTest, AHistogramCountsCumulativelyUpToInfinity) {
  HistogramFamily durations("vardbro_command_duration_seconds", "Time.", {"command"}, {0.1, 1});
  durations.Observe({"A"}, 0.05);
  durations.Observe({"A"}, 0.1);  // on a bound: in that bucket
  durations.Observe({"A"}, 0.5);
  durations.Observe({"A"}, 7);
  // Per range the four observations land 2 (0.05 and 0.1), 1 (0.5) and 1 (7); cumulative that is
  // 2, 3, 4, and the sum 0.05 + 0.1 + 0.5 + 7 is 7.65.
  EXPECT_EQ(Rendered(durations),
            "# HELP vardbro_command_duration_seconds Time.\n"
            "# TYPE vardbro_command_duration_seconds histogram\n"
            "vardbro_command_duration_seconds_bucket{command=\"A\",le=\"0.1\"} 2\n"
            "vardbro_command_duration_seconds_bucket{command=\"A\",le=\"1\"} 3\n"
            "vardbro_command_duration_seconds_bucket{command=\"A\",le=\"+Inf\"} 4\n"
            "vardbro_command_duration_seconds_sum{command=\"A\"} 7.65\n"
            "vardbro_command_duration_seconds_count{command=\"A\"} 4\n");
  EXPECT_EQ(durations.Count({"A"}), 4u);
}

TEST(MetricFamiliesTest, AFamilyWithoutLabelsHasBareSamples) {
  GaugeFamily uptime("vardbro_uptime_seconds", "Since start.", {});
  uptime.Set({}, 12.5);
  EXPECT_EQ(Rendered(uptime),
            "# HELP vardbro_uptime_seconds Since start.\n# TYPE vardbro_uptime_seconds gauge\n"
            "vardbro_uptime_seconds 12.5\n");
}

TEST(MetricFamiliesTest, LabelValuesAndHelpAreEscaped) {
  CounterFamily odd("odd_total", "back\\slash\nnew line", {"text"});
  odd.Add({"a\"b\\c\nd"});
  // Each backslash is doubled in the C++ literals: the value a"b\c, line feed, d is written
  // a\"b\\c\nd, while HELP escapes only the backslash and the line feed.
  EXPECT_EQ(Rendered(odd),
            "# HELP odd_total back\\\\slash\\nnew line\n# TYPE odd_total counter\n"
            "odd_total{text=\"a\\\"b\\\\c\\nd\"} 1\n");
}

TEST(MetricFamiliesTest, ReplacingGaugesDropsTheSeriesThatAreGone) {
  GaugeFamily pending("vardbro_answers_pending", "Kept.", {"organisation"});
  pending.Replace({{{"5560001111"}, 3}, {{"5560002222"}, 0}});
  // The second Replace holds only 5560002222, so the first organisation leaves the output rather
  // than keeping its old value 3.
  pending.Replace({{{"5560002222"}, 1}});
  EXPECT_EQ(Rendered(pending),
            "# HELP vardbro_answers_pending Kept.\n# TYPE vardbro_answers_pending gauge\n"
            "vardbro_answers_pending{organisation=\"5560002222\"} 1\n");
}

TEST(MetricFamiliesTest, MistakesInNamesAndLabelsAreRefused) {
  EXPECT_THROW(CounterFamily("9lives", "", {}), std::invalid_argument);
  EXPECT_THROW(CounterFamily("a-b", "", {}), std::invalid_argument);
  // "le" is refused because histograms use it for their buckets, "__reserved" for its
  // double-underscore prefix, and {1, 0.5} because the bounds fall.
  EXPECT_THROW(CounterFamily("ok_total", "", {"le"}), std::invalid_argument);
  EXPECT_THROW(CounterFamily("ok_total", "", {"__reserved"}), std::invalid_argument);
  EXPECT_THROW(HistogramFamily("h", "", {}, {1, 0.5}), std::invalid_argument);
  CounterFamily two("two_total", "", {"a", "b"});
  EXPECT_THROW(two.Add({"only one"}), std::invalid_argument);
}

TEST(MetricFamiliesTest, AFullFamilyRefusesNewSeriesAndKeepsCountingTheOldOnes) {
  CounterFamily many("many_total", "", {"n"});
  // Series "0" to "511" fill the family to kMaxSeries; the 513th tuple is refused and counted
  // once, while "0" still takes its second increment.
  for (size_t i = 0; i < MetricFamily::kMaxSeries; ++i) many.Add({std::to_string(i)});
  many.Add({"one too many"});
  many.Add({"0"});
  EXPECT_EQ(many.SeriesRefused(), 1u);
  EXPECT_EQ(many.Value({"one too many"}), 0u);
  EXPECT_EQ(many.Value({"0"}), 2u);
}

TEST(MetricFamiliesTest, CountsFromManyThreadsAddUp) {
  CounterFamily counted("counted_total", "", {"who"});
  HistogramFamily timed("timed_seconds", "", {"who"}, DurationBuckets());
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        counted.Add({"x"});
        // 0.002 is below the first bound 0.005, so all 8 × 1000 observations share one bucket and
        // Count must still reach 8000 with none lost.
        timed.Observe({"x"}, 0.002);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counted.Value({"x"}), 8000u);
  EXPECT_EQ(timed.Count({"x"}), 8000u);
}

TEST(MetricFamiliesTest, NumbersAreWrittenAsPrometheusReadsThem) {
  EXPECT_EQ(MetricNumberText(0), "0");
  EXPECT_EQ(MetricNumberText(42), "42");
  EXPECT_EQ(MetricNumberText(-3), "-3");
  EXPECT_EQ(MetricNumberText(0.25), "0.25");
  // to_chars chooses the shortest text that reads back the same, here scientific with a signed
  // exponent.
  EXPECT_EQ(MetricNumberText(1e20), "1e+20");
  EXPECT_EQ(MetricNumberText(std::numeric_limits<double>::infinity()), "+Inf");
  EXPECT_EQ(MetricNumberText(std::numeric_limits<double>::quiet_NaN()), "NaN");
}

}  // namespace
}  // namespace vardbro
