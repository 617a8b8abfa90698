#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vardbro {

// Lets one report a key (a refused client's address) through once per
// interval. The table holds at most `capacity` keys, so a stream of new
// addresses cannot grow the process: when it is full, keys whose interval has
// passed go first, then the oldest.
class ReportThrottle {
 public:
  using Clock = std::chrono::steady_clock;

  ReportThrottle(size_t capacity, Clock::duration interval) : capacity_(capacity), interval_(interval) {}

  // True when `key` was not reported within the interval before `now`.
  bool Admit(const std::string& key, Clock::time_point now = Clock::now());
  size_t Size() const;

 private:
  void MakeRoom(Clock::time_point now);

  const size_t capacity_;
  const Clock::duration interval_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Clock::time_point> reported_;
};

}  // namespace vardbro
