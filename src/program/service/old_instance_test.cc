/*
 * Tests WaitForOldInstance with a ManualClock and a stubbed existence check, so each wait moves
 * only virtual time and can be measured to the millisecond. Also tests ProcessExists against a
 * forked child that is killed, left as a zombie and then reaped, and against the test's own
 * process, init, 0 and -1.
 */
#include "program/service/old_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "util/manual_clock.h"

namespace vardbro {
namespace {

using std::chrono::milliseconds;

class WaitForOldInstanceTest : public ::testing::Test {
 protected:
  milliseconds Elapsed() const { return std::chrono::duration_cast<milliseconds>(clock_.Now() - start_); }

  const TimePoint start_ = TimePoint{} + std::chrono::hours(24 * 365 * 50);
  // Members are initialised in declaration order, so start_ is set before the clock is built from
  // it, and Elapsed starts at zero.
  ManualClock clock_{start_};
};

TEST_F(WaitForOldInstanceTest, ProcessIdZeroDoesNotWait) {
  bool asked = false;
  // The stub records any query; asked staying false shows that pid 0 returns before the existence
  // check is ever called.
  WaitForOldInstance(0, clock_, [&asked](pid_t) { return asked = true; });
  EXPECT_FALSE(asked);
  EXPECT_EQ(Elapsed(), milliseconds(0));
}

TEST_F(WaitForOldInstanceTest, AnOldInstanceThatNeverEndsIsGivenUpAfterTenSecondsPlusOne) {
  pid_t askedFor = 0;
  WaitForOldInstance(4242, clock_, [&askedFor](pid_t pid) {
    askedFor = pid;
    return true;
  });
  EXPECT_EQ(askedFor, 4242);
  // The stub never reports an end: 100 steps of 100 ms reach the 10 s limit, and the grace second
  // adds 1000 ms, giving 11000 ms.
  EXPECT_EQ(Elapsed(), milliseconds(11000));
}

TEST_F(WaitForOldInstanceTest, WaitEndsSoonAfterTheOldInstanceEnds) {
  // The process "ends" at 2500 ms: 25 steps of 100 ms, then a false check, then 1000 ms of grace,
  // giving 3500 ms.
  WaitForOldInstance(4242, clock_, [this](pid_t) { return Elapsed() < milliseconds(2500); });
  EXPECT_EQ(Elapsed(), milliseconds(3500));
}

TEST_F(WaitForOldInstanceTest, AnOldInstanceAlreadyGoneStillGetsTheExtraSecond) {
  WaitForOldInstance(4242, clock_, [](pid_t) { return false; });
  EXPECT_EQ(Elapsed(), milliseconds(1000));
}

// A child that waits until it is killed.
pid_t StartSleepingChild() {
  const pid_t child = fork();
  if (child == 0) {
    // _exit skips atexit handlers and stdio flushing, so the child does not run the test
    // framework's shutdown a second time.
    pause();
    _exit(0);
  }
  return child;
}

TEST(ProcessExistsTest, FollowsARealChildThroughItsLife) {
  const pid_t child = StartSleepingChild();
  ASSERT_GT(child, 0);
  EXPECT_TRUE(ProcessExists(child));

  ASSERT_EQ(kill(child, SIGKILL), 0);
  siginfo_t info{};
  // Waits until the child is a zombie without reaping it.
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
  EXPECT_FALSE(ProcessExists(child)) << "a zombie has ended";

  // Reaping removes the zombie, so kill(pid, 0) fails and the check returns false before /proc is
  // read.
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  EXPECT_FALSE(ProcessExists(child));
}

TEST(ProcessExistsTest, ProcessesOfOthersCountAndGroupIdsDoNot) {
  EXPECT_TRUE(ProcessExists(getpid()));
  // Without root, kill(1, 0) fails with EPERM, and ProcessExists counts that as existing.
  EXPECT_TRUE(ProcessExists(1)) << "init exists, whether or not we may signal it";
  EXPECT_FALSE(ProcessExists(0));
  EXPECT_FALSE(ProcessExists(-1));
}

}  // namespace
}  // namespace vardbro
