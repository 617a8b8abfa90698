#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace vardbro {

// Ends connections that have not delivered a whole request within the
// deadline, counted from accept (or from the end of the previous reply on a
// kept-alive connection). The HTTP library's own timeout only measures
// silence, so a client trickling one byte at a time would otherwise keep its
// connection for ever. A connection past its deadline is shut down
// (shutdown(2)); the library then sees it end and closes it as usual. The
// table is changed under one lock with the library's close notification,
// so a descriptor is never touched after the library closed it.
class RequestDeadlines {
 public:
  using Clock = std::chrono::steady_clock;

  explicit RequestDeadlines(Clock::duration deadline);
  ~RequestDeadlines();  // stops the sweeper
  RequestDeadlines(const RequestDeadlines&) = delete;
  RequestDeadlines& operator=(const RequestDeadlines&) = delete;

  void Opened(const void* connection, int fd);
  // The whole request is in: from here the command's own time runs.
  void HandedOver(const void* connection);
  // The reply is sent; the next request on the connection starts its clock.
  void RequestEnded(const void* connection);
  // Before the library closes the descriptor.
  void Closed(const void* connection);

 private:
  struct Entry {
    int fd;
    Clock::time_point start;
    bool handedOver = false;
    bool ended = false;
  };
  void Sweep();

  const Clock::duration deadline_;
  std::mutex mutex_;
  std::condition_variable stopping_;
  bool stop_ = false;
  std::unordered_map<const void*, Entry> open_;
  std::thread sweeper_;
};

}  // namespace vardbro
