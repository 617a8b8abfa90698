#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vardbro::testing {

// Holds threads (a test server's answers, say) back until the test opens it.
class Gate {
 public:
  // False when a minute passed without the gate opening.
  bool Wait() {
    std::unique_lock lock(mutex_);
    return opened_.wait_for(lock, std::chrono::minutes(1), [this] { return open_; });
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

}  // namespace vardbro::testing
