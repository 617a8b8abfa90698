#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vardbro {

// The threads that run commands: a fixed number, each running one command at
// a time; commands beyond them wait in order of arrival. Only complete
// requests get here, so a slow or silent client never holds a worker.
class CommandWorkers {
 public:
  explicit CommandWorkers(size_t workers);
  ~CommandWorkers();
  CommandWorkers(const CommandWorkers&) = delete;
  CommandWorkers& operator=(const CommandWorkers&) = delete;

  // False once Shutdown has begun: the task is then not run.
  bool Post(std::function<void()> task);
  // Runs every task already posted, then ends the threads.
  void Shutdown();

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable taskReady_;
  std::deque<std::function<void()>> waiting_;
  bool shuttingDown_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace vardbro
