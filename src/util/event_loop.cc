/*
 * Runs posted tasks on the thread that calls Run, taking the first entry of tasks_ once its due
 * time has passed. PostDelayed and Cancel lock the same mutex and may be called from any thread.
 * tasks_ holds the work keyed by due time and id, and pending_ maps each id back to its due time
 * so that Cancel can rebuild the key.
 */
#include "util/event_loop.h"

namespace vardbro {

void EventLoop::Post(std::function<void()> task) { PostDelayed(std::chrono::milliseconds(0), std::move(task)); }

EventLoop::TimerId EventLoop::PostDelayed(std::chrono::milliseconds delay, std::function<void()> task) {
  std::lock_guard lock(mutex_);
  const TimerId id = nextId_++;
  const Clock::time_point when = Clock::now() + delay;
  tasks_.emplace(Due{when, id}, std::move(task));
  pending_.emplace(id, when);
  wake_.notify_one();
  return id;
}

void EventLoop::Cancel(TimerId id) {
  std::lock_guard lock(mutex_);
  const auto found = pending_.find(id);
  if (found == pending_.end()) return;
  tasks_.erase(Due{found->second, id});
  pending_.erase(found);
}

void EventLoop::Run() {
  std::unique_lock lock(mutex_);
  loopThread_ = std::this_thread::get_id();
  while (!quit_) {
    if (tasks_.empty()) {
      wake_.wait(lock);
      continue;
    }
    const auto next = tasks_.begin();
    // A copy: while we wait, another thread may cancel that very task.
    const Clock::time_point due = next->first.when;
    if (due > Clock::now()) {
      wake_.wait_until(lock, due);
      continue;
    }
    std::function<void()> task = std::move(next->second);
    pending_.erase(next->first.id);
    tasks_.erase(next);
    // The task runs unlocked so that it may post or cancel. Cancelling it at this point does
    // nothing, because its id is already gone from pending_.
    lock.unlock();
    task();
    lock.lock();
  }
  // State is reset so that Run can start again; tasks not yet run are dropped.
  quit_ = false;
  tasks_.clear();
  pending_.clear();
  loopThread_ = {};
}

void EventLoop::Quit() {
  std::lock_guard lock(mutex_);
  quit_ = true;
  wake_.notify_one();
}

bool EventLoop::IsLoopThread() const {
  std::lock_guard lock(mutex_);
  return loopThread_ == std::this_thread::get_id();
}

}  // namespace vardbro
