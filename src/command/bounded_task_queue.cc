/*
 * Runs submitted tasks on a fixed set of worker threads that take them from a bounded FIFO queue.
 * enqueue blocks its caller while the queue holds maxWaiting tasks, and each worker that takes a
 * task signals placeFree_. shutdown wakes both sides, lets the workers empty the queue, then joins
 * them.
 */
#include "command/bounded_task_queue.h"

namespace vardbro {

BoundedTaskQueue::BoundedTaskQueue(size_t workers, size_t maxWaiting) : maxWaiting_(maxWaiting) {
  for (size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

BoundedTaskQueue::~BoundedTaskQueue() { shutdown(); }

void BoundedTaskQueue::enqueue(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  // Blocks the caller until a place frees up. Once shutdown has begun, the task is dropped without
  // running.
  placeFree_.wait(lock, [this] { return waiting_.size() < maxWaiting_ || shuttingDown_; });
  if (shuttingDown_) return;
  waiting_.push_back(std::move(task));
  taskReady_.notify_one();
}

void BoundedTaskQueue::shutdown() {
  {
    std::lock_guard lock(mutex_);
    // A second call after the workers were joined returns at once, so the destructor can follow an
    // explicit shutdown.
    if (shuttingDown_ && workers_.empty()) return;
    shuttingDown_ = true;
  }
  taskReady_.notify_all();
  placeFree_.notify_all();
  for (std::thread& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
  workers_.clear();
}

void BoundedTaskQueue::Work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      taskReady_.wait(lock, [this] { return !waiting_.empty() || shuttingDown_; });
      // Connections already accepted are still served before the workers end.
      if (waiting_.empty()) return;
      task = std::move(waiting_.front());
      waiting_.pop_front();
    }
    // Signals after the pop and outside the lock, so one blocked enqueue can take the freed place.
    // The task also runs unlocked, so other tasks can be queued in the meantime.
    placeFree_.notify_one();
    task();
  }
}

}  // namespace vardbro
