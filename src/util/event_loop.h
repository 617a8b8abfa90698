#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace vardbro {

// The main thread's loop: runs posted tasks and one-shot timers one at a
// time, in order, on the thread that called Run. The engine's timers and the
// tray window's state changes run here, so they never overlap each other.
// Post, PostDelayed, Cancel and Quit may be called from any thread.
class EventLoop {
 public:
  using TimerId = uint64_t;

  void Post(std::function<void()> task);
  TimerId PostDelayed(std::chrono::milliseconds delay, std::function<void()> task);
  // A timer that has not started running is dropped; one that runs now finishes.
  void Cancel(TimerId id);

  // Runs until Quit; tasks still due at that moment are dropped.
  void Run();
  void Quit();

  bool IsLoopThread() const;

 private:
  using Clock = std::chrono::steady_clock;
  struct Due {
    Clock::time_point when;
    TimerId id;
    auto operator<=>(const Due&) const = default;
  };

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::map<Due, std::function<void()>> tasks_;
  std::map<TimerId, Clock::time_point> pending_;  // id -> when, for Cancel
  TimerId nextId_ = 1;
  bool quit_ = false;
  std::thread::id loopThread_;
};

}  // namespace vardbro
