#pragma once

#include <mutex>

#include "util/clock.h"

namespace vardbro {

// A clock that stands still until told to move; SleepFor moves it instead of
// waiting. Meant for tests of time-driven behaviour.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(TimePoint start) : now_(start) {}
  explicit ManualClock(const LocalDateTime& start) : now_(FromLocal(start)) {}

  TimePoint Now() const override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void SleepFor(std::chrono::milliseconds duration) override { Advance(duration); }

  void Advance(std::chrono::system_clock::duration duration) {
    std::lock_guard lock(mutex_);
    now_ += duration;
  }
  void Set(const LocalDateTime& local) {
    std::lock_guard lock(mutex_);
    now_ = FromLocal(local);
  }

 private:
  mutable std::mutex mutex_;
  TimePoint now_;
};

}  // namespace vardbro
