/*
 * Keeps a table of open connections keyed by the library's connection pointer, fed by Opened,
 * HandedOver, RequestEnded and Closed. A thread made in the constructor checks it every sweep
 * period.
 */
#include "command/request_deadlines.h"

#include <sys/socket.h>

namespace vardbro {

namespace {

// How often the table is looked through: a connection lives at most this
// much past its deadline.
constexpr auto kSweepPeriod = std::chrono::milliseconds(250);

}  // namespace

RequestDeadlines::RequestDeadlines(Clock::duration deadline) : deadline_(deadline) {
  // The thread starts in the body, and sweeper_ is declared last, so every member it reads already
  // exists.
  sweeper_ = std::thread([this] { Sweep(); });
}

RequestDeadlines::~RequestDeadlines() {
  {
    std::lock_guard lock(mutex_);
    // stop_ is set under the lock so the sweeper's wait predicate cannot miss it. The join then
    // waits for the sweeper to leave before the table is destroyed.
    stop_ = true;
  }
  stopping_.notify_all();
  sweeper_.join();
}

void RequestDeadlines::Opened(const void* connection, int fd) {
  std::lock_guard lock(mutex_);
  // Assignment, not insert, so a connection pointer the library reuses starts a fresh entry.
  open_[connection] = Entry{fd, Clock::now()};
}

void RequestDeadlines::HandedOver(const void* connection) {
  std::lock_guard lock(mutex_);
  if (const auto found = open_.find(connection); found != open_.end()) found->second.handedOver = true;
}

void RequestDeadlines::RequestEnded(const void* connection) {
  std::lock_guard lock(mutex_);
  if (const auto found = open_.find(connection); found != open_.end()) {
    // A kept-alive connection's next request is timed from the end of this one.
    found->second.start = Clock::now();
    found->second.handedOver = false;
  }
}

void RequestDeadlines::Closed(const void* connection) {
  std::lock_guard lock(mutex_);
  open_.erase(connection);
}

void RequestDeadlines::Sweep() {
  std::unique_lock lock(mutex_);
  // wait_for returns true only when stop_ is set; a timeout returns false and runs one sweep.
  while (!stopping_.wait_for(lock, kSweepPeriod, [this] { return stop_; })) {
    const Clock::time_point now = Clock::now();
    for (auto& [connection, entry] : open_) {
      if (entry.handedOver || entry.ended || now - entry.start < deadline_) continue;
      ::shutdown(entry.fd, SHUT_RDWR);
      // Marked so an entry past its deadline is shut down only once, while it waits for the
      // library's Closed.
      entry.ended = true;
    }
  }
}

}  // namespace vardbro
