#include "program/status/single_flight.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vardbro {
namespace {

// A reload storm: never two runs of one key at once, and every caller gets
// the result of a run that started after it came or that it joined.
TEST(SingleFlightTest, AKeyNeverRunsTwiceAtOnce) {
  SingleFlight<int, int> flight;
  std::atomic<int> inFlight{0};
  std::atomic<int> mostInFlight{0};
  std::atomic<int> runs{0};
  std::atomic<int> calls{0};
  std::vector<std::thread> callers;
  for (int i = 0; i < 8; ++i) {
    callers.emplace_back([&] {
      for (int call = 0; call < 20; ++call) {
        ++calls;
        const int result = flight.Run(1, [&] {
          const int now = ++inFlight;
          int most = mostInFlight.load();
          while (now > most && !mostInFlight.compare_exchange_weak(most, now)) {
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          --inFlight;
          return ++runs;
        });
        EXPECT_GE(result, 1);
        EXPECT_LE(result, runs.load());
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(mostInFlight.load(), 1);
  EXPECT_LE(runs.load(), calls.load());
  EXPECT_EQ(flight.Run(2, [] { return 7; }), 7);
}

TEST(SingleFlightTest, AnExceptionReachesTheCallerAndTheKeyRunsAgain) {
  SingleFlight<int, int> flight;
  EXPECT_THROW(flight.Run(1, []() -> int { throw std::runtime_error("away"); }), std::runtime_error);
  EXPECT_EQ(flight.Run(1, [] { return 3; }), 3);
}

}  // namespace
}  // namespace vardbro
