#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <httplib.h>

namespace vardbro {

// The command server's workers: a fixed number of threads, each serving one
// connection at a time. Connections beyond them wait in a queue of bounded
// length; when that is full too, the server stops accepting until a place is
// free, so further clients wait in the system's listen backlog instead of
// piling up in memory.
class BoundedTaskQueue final : public httplib::TaskQueue {
 public:
  BoundedTaskQueue(size_t workers, size_t maxWaiting);
  ~BoundedTaskQueue() override;

  void enqueue(std::function<void()> task) override;
  void shutdown() override;

 private:
  void Work();

  const size_t maxWaiting_;
  std::mutex mutex_;
  std::condition_variable taskReady_;
  std::condition_variable placeFree_;
  std::deque<std::function<void()>> waiting_;
  bool shuttingDown_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace vardbro
