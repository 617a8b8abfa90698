#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace vardbro {

// A one-shot timer on a thread of its own, so that it expires even while the
// thread that armed it is stuck.
class WatchDog {
 public:
  // `onExpiry` runs on the watchdog's thread, the watchdog already disarmed.
  WatchDog(std::chrono::milliseconds period, std::function<void()> onExpiry);
  // Waits for a running `onExpiry`.
  ~WatchDog();
  WatchDog(const WatchDog&) = delete;
  WatchDog& operator=(const WatchDog&) = delete;

  // Starts the period anew.
  void Arm();
  void Disarm();

  bool OnWatchDogThread() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  void Run();

  const std::chrono::milliseconds period_;
  const std::function<void()> onExpiry_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  bool stopping_ = false;
  std::thread thread_;  // last: it runs on the members above
};

}  // namespace vardbro
