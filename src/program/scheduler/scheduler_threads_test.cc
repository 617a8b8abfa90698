#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "program/scheduler/scheduler.h"
#include "program/scheduler/scheduler_fixture.h"
#include "support/gate.h"

namespace vardbro {
namespace {

using namespace std::chrono_literals;
using SteadyTime = std::chrono::steady_clock::time_point;

// Watches the ticks that reach the full fetch: when they start and end, how
// many run at once, and lets the test wait for a number of them.
class TickProbe {
 public:
  void Enter() {
    std::lock_guard lock(mutex_);
    starts_.push_back(std::chrono::steady_clock::now());
    mostAtOnce_ = std::max(mostAtOnce_, ++running_);
  }
  void Leave() {
    std::lock_guard lock(mutex_);
    ends_.push_back(std::chrono::steady_clock::now());
    --running_;
    changed_.notify_all();
  }
  // False when a minute passed first.
  bool WaitForEnded(size_t ticks) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 1min, [&] { return ends_.size() >= ticks; });
  }
  size_t Started() const {
    std::lock_guard lock(mutex_);
    return starts_.size();
  }
  size_t Ended() const {
    std::lock_guard lock(mutex_);
    return ends_.size();
  }
  int MostAtOnce() const {
    std::lock_guard lock(mutex_);
    return mostAtOnce_;
  }
  std::vector<SteadyTime> Starts() const {
    std::lock_guard lock(mutex_);
    return starts_;
  }
  std::vector<SteadyTime> Ends() const {
    std::lock_guard lock(mutex_);
    return ends_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<SteadyTime> starts_;
  std::vector<SteadyTime> ends_;
  int running_ = 0;
  int mostAtOnce_ = 0;
};

// The scheduler's own timer at work: the normal work runs on every tick and
// its full fetch is watched by the probe.
class SchedulerThreadsTest : public testing::SchedulerFixture {
 protected:
  SchedulerThreadsTest() { SetTimer("GetMessageIntervall", "1"); }

  Scheduler& CreateWatched(std::function<void()> fetch, bool asService, SchedulerOptions options) {
    SchedulerHooks hooks;
    hooks.fullFetch = [this, fetch = std::move(fetch)] {
      probe_.Enter();
      if (fetch) fetch();
      probe_.Leave();
    };
    return Create(std::move(hooks), asService, options);
  }

  TickProbe probe_;
  testing::Gate gate_;
};

struct WatchDogCase {
  const char* name;
  bool asService;
  const char* restart;
  bool restartClearsActive;  // as the hand-over does, from the watchdog's thread
};

class SchedulerWatchDogTest : public SchedulerThreadsTest, public ::testing::WithParamInterface<WatchDogCase> {};

TEST_P(SchedulerWatchDogTest, RestartsWhileTheTickIsStillBlocked) {
  const WatchDogCase& c = GetParam();
  Scheduler& scheduler = CreateWatched([this] { gate_.Wait(); }, c.asService, {10ms, 200ms});
  if (c.restartClearsActive) restarts_->OnCall([&scheduler] { scheduler.StopServing(); });
  scheduler.StartServing();

  ASSERT_TRUE(restarts_->WaitForCall());
  EXPECT_EQ(probe_.Ended(), 0u);
  EXPECT_EQ(restarts_->Calls(), std::vector<std::string>{c.restart});
  EXPECT_EQ(Log("WatchDog_"), "10:00:00 TimerEvent not responding. Restarting service.\r\n");

  gate_.Open();
  if (c.restartClearsActive) {
    ASSERT_TRUE(probe_.WaitForEnded(1));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(probe_.Started(), 1u);  // cleared: no tick after the blocked one
  }
  scheduler.StopServing();
  EXPECT_EQ(restarts_->Calls().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(RunModes, SchedulerWatchDogTest,
                         ::testing::Values(WatchDogCase{"Service", true, "batch <scripts folder>", false},
                                           WatchDogCase{"Application", false, "hand-over", true}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(SchedulerThreadsTest, TicksThatEndInTimeNeverWakeTheWatchDog) {
  Scheduler& scheduler = CreateWatched({}, true, {10ms, 300ms});
  scheduler.StartServing();
  ASSERT_TRUE(probe_.WaitForEnded(10));
  scheduler.StopServing();
  std::this_thread::sleep_for(600ms);  // longer than the watchdog's period after the last tick
  EXPECT_TRUE(restarts_->Calls().empty());
  EXPECT_EQ(Log("WatchDog_"), "");
}

TEST_F(SchedulerThreadsTest, EachTickStartsOnePeriodAfterThePreviousEnded) {
  constexpr auto kPeriod = 20ms;
  Scheduler& scheduler = CreateWatched([] { std::this_thread::sleep_for(5ms); }, true, {kPeriod, 1min});
  const SteadyTime enabled = std::chrono::steady_clock::now();
  scheduler.StartServing();
  ASSERT_TRUE(probe_.WaitForEnded(5));
  scheduler.StopServing();

  const std::vector<SteadyTime> starts = probe_.Starts();
  const std::vector<SteadyTime> ends = probe_.Ends();
  ASSERT_EQ(starts.size(), ends.size());
  EXPECT_GE(starts[0] - enabled, kPeriod);
  for (size_t tick = 1; tick < starts.size(); ++tick) EXPECT_GE(starts[tick] - ends[tick - 1], kPeriod);
  EXPECT_EQ(probe_.MostAtOnce(), 1);
}

// Clearing "Vardbro aktiv" and ending the program both wait for the tick
// that runs, and no tick follows.
class SchedulerStopTest : public SchedulerThreadsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SchedulerStopTest, WaitsForTheRunningTick) {
  const bool byDestruction = GetParam();
  Scheduler& scheduler = CreateWatched([this] { gate_.Wait(); }, true, {1ms, 1min});
  scheduler.StartServing();
  while (probe_.Started() == 0) std::this_thread::sleep_for(1ms);

  auto stopped = std::async(std::launch::async, [&] {
    if (byDestruction) {
      scheduler_.reset();
    } else {
      scheduler.StopServing();
    }
  });
  EXPECT_EQ(stopped.wait_for(100ms), std::future_status::timeout);
  gate_.Open();
  stopped.get();
  EXPECT_EQ(probe_.Ended(), 1u);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(probe_.Started(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Ways, SchedulerStopTest, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "Destruction" : "StopServing"; });

// The restart paths clear "Vardbro aktiv" from inside a tick or from a
// button's exclusive work; stopping must not wait for the very work it is
// part of.
TEST_F(SchedulerThreadsTest, StoppingFromInsideATickOrExclusiveWorkDoesNotWaitForItself) {
  Scheduler* scheduler = nullptr;
  scheduler = &CreateWatched([&scheduler] { scheduler->StopServing(); }, true, {1ms, 1min});
  scheduler->StartServing();
  ASSERT_TRUE(probe_.WaitForEnded(1));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(probe_.Started(), 1u);

  scheduler->StartServing();
  scheduler->RunExclusive([&] { scheduler->StopServing(); });
  const size_t ticks = probe_.Started();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(probe_.Started(), ticks);
}

TEST_F(SchedulerThreadsTest, ExclusiveWorkHoldsTheTimerAndReleasesItAsItWas) {
  Scheduler& scheduler = CreateWatched({}, true, {1ms, 1min});
  scheduler.StartServing();
  ASSERT_TRUE(probe_.WaitForEnded(1));

  testing::Gate working;
  auto work = std::async(std::launch::async, [&] {
    scheduler.RunExclusive([&] {
      working.Open();
      gate_.Wait();
    });
  });
  ASSERT_TRUE(working.Wait());
  const size_t ticksBefore = probe_.Started();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(probe_.Started(), ticksBefore);
  EXPECT_EQ(probe_.MostAtOnce(), 1);
  gate_.Open();
  work.get();
  ASSERT_TRUE(probe_.WaitForEnded(ticksBefore + 3));  // enabled before, so it runs again

  scheduler.StopServing();
  const size_t ticksStopped = probe_.Started();
  scheduler.RunExclusive([] {});
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(probe_.Started(), ticksStopped);  // stopped before, so it stays stopped
}

}  // namespace
}  // namespace vardbro
