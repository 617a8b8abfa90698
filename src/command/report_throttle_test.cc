#include "command/report_throttle.h"

#include <gtest/gtest.h>

namespace vardbro {
namespace {

using namespace std::chrono_literals;

TEST(ReportThrottleTest, OnceAnIntervalForEachKey) {
  ReportThrottle throttle(8, 1h);
  const auto start = ReportThrottle::Clock::now();
  EXPECT_TRUE(throttle.Admit("10.0.0.1", start));
  EXPECT_FALSE(throttle.Admit("10.0.0.1", start + 59min));
  EXPECT_TRUE(throttle.Admit("10.0.0.2", start + 59min));
  EXPECT_TRUE(throttle.Admit("10.0.0.1", start + 60min));
  EXPECT_FALSE(throttle.Admit("10.0.0.1", start + 119min));
}

// A stream of new addresses keeps the table at its size; the newest keys
// are still admitted and still held back on their second report.
TEST(ReportThrottleTest, ManyAddressesKeepTheTableBounded) {
  ReportThrottle throttle(16, 1h);
  const auto start = ReportThrottle::Clock::now();
  for (int i = 0; i < 1000; ++i) {
    EXPECT_TRUE(throttle.Admit("10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256),
                               start + std::chrono::seconds(i)));
  }
  EXPECT_EQ(throttle.Size(), 16u);
  EXPECT_FALSE(throttle.Admit("10.0.3.231", start + 1000s));  // the 999th, still fresh
}

}  // namespace
}  // namespace vardbro
