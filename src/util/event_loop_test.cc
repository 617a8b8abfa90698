/*
 * Tests the loop's ordering by due time, cancellation from the loop's own thread and from another
 * thread, and posting and quitting from another thread; each test ends Run with a Quit it
 * scheduled itself.
 */
#include "util/event_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vardbro {
namespace {

using std::chrono::milliseconds;

TEST(EventLoopTest, RunsTasksInOrderOfTheirTimeOnTheLoopThread) {
  EventLoop loop;
  std::vector<int> order;
  loop.PostDelayed(milliseconds(30), [&] { order.push_back(3); });
  loop.PostDelayed(milliseconds(10), [&] { order.push_back(2); });
  loop.Post([&] { order.push_back(1); });
  loop.Post([&] { EXPECT_TRUE(loop.IsLoopThread()); });
  // Quit is due at 40 ms, after the 30 ms timer, so all three entries are pushed before Run
  // returns.
  loop.PostDelayed(milliseconds(40), [&] { loop.Quit(); });
  loop.Run();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(loop.IsLoopThread());
}

TEST(EventLoopTest, ACancelledTimerNeverRuns) {
  EventLoop loop;
  bool ran = false;
  const auto id = loop.PostDelayed(milliseconds(10), [&] { ran = true; });
  loop.Cancel(id);
  loop.Cancel(id);  // twice is harmless
  loop.PostDelayed(milliseconds(30), [&] { loop.Quit(); });
  loop.Run();
  EXPECT_FALSE(ran);
}

TEST(EventLoopTest, OtherThreadsMayCancelTheTimerTheLoopWaitsFor) {
  EventLoop loop;
  std::atomic<bool> ran{false};
  std::thread canceller([&] {
    // Each 50 ms timer is cancelled about 0.2 ms after it is posted, while the loop may be waiting
    // on it, so none of the 200 should ever run.
    for (int i = 0; i < 200; ++i) {
      const auto id = loop.PostDelayed(milliseconds(50), [&] { ran = true; });
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      loop.Cancel(id);
    }
    loop.Post([&] { loop.Quit(); });
  });
  loop.Run();
  canceller.join();
  EXPECT_FALSE(ran);
}

TEST(EventLoopTest, OtherThreadsPostAndQuit) {
  EventLoop loop;
  std::atomic<int> ran{0};
  std::thread poster([&] {
    for (int i = 0; i < 100; ++i) loop.Post([&] { ++ran; });
    loop.Post([&] { loop.Quit(); });
  });
  loop.Run();
  poster.join();
  EXPECT_EQ(ran.load(), 100);
}

}  // namespace
}  // namespace vardbro
