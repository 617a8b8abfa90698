/*
 * Runs posted tasks on a fixed set of threads started in the constructor, each taking the oldest
 * waiting task under one mutex. Shutdown lets the queue drain, then joins the threads.
 */
#include "command/command_workers.h"

namespace vardbro {

CommandWorkers::CommandWorkers(size_t workers) {
  // Threads start at once, which works because workers_ is declared last, after the mutex,
  // condition and queue they use.
  for (size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

CommandWorkers::~CommandWorkers() { Shutdown(); }

bool CommandWorkers::Post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (shuttingDown_) return false;
    waiting_.push_back(std::move(task));
  }
  taskReady_.notify_one();
  return true;
}

void CommandWorkers::Shutdown() {
  {
    std::lock_guard lock(mutex_);
    shuttingDown_ = true;
  }
  taskReady_.notify_all();
  for (std::thread& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
  workers_.clear();
}

void CommandWorkers::Work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      taskReady_.wait(lock, [this] { return !waiting_.empty() || shuttingDown_; });
      // Empty here means shutdown has begun, so a worker ends only once nothing is left waiting.
      if (waiting_.empty()) return;
      task = std::move(waiting_.front());
      waiting_.pop_front();
    }
    task();
  }
}

}  // namespace vardbro
