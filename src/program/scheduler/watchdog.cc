/*
 * Runs a one-shot timer loop on the watchdog's own thread. Arm sets deadline_, Disarm clears it
 * and the destructor sets stopping_, each under mutex_ and each followed by a wake-up through
 * changed_.
 */
#include "program/scheduler/watchdog.h"

namespace vardbro {

WatchDog::WatchDog(std::chrono::milliseconds period, std::function<void()> onExpiry)
    : period_(period), onExpiry_(std::move(onExpiry)), thread_([this] { Run(); }) {}

WatchDog::~WatchDog() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void WatchDog::Arm() {
  {
    std::lock_guard lock(mutex_);
    deadline_ = std::chrono::steady_clock::now() + period_;
  }
  changed_.notify_all();
}

void WatchDog::Disarm() {
  {
    std::lock_guard lock(mutex_);
    deadline_.reset();
  }
  changed_.notify_all();
}

void WatchDog::Run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (!deadline_) {
      changed_.wait(lock);
    } else if (std::chrono::steady_clock::now() < *deadline_) {
      changed_.wait_until(lock, *deadline_);
    } else {
      // The deadline is cleared before unlocking, so each Arm fires at most once. onExpiry_ runs
      // without the lock, so it may call Arm or Disarm without deadlocking.
      deadline_.reset();
      lock.unlock();
      onExpiry_();
      lock.lock();
    }
  }
}

}  // namespace vardbro
