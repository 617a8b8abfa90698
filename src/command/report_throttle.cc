/*
 * Admit and Size share one mutex, so the throttle can be used from the library's threads together.
 */
#include "command/report_throttle.h"

#include <algorithm>

namespace vardbro {

bool ReportThrottle::Admit(const std::string& key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (const auto found = reported_.find(key); found != reported_.end()) {
    // A repeat inside the interval is refused without refreshing its time, so the next report
    // comes one interval after the last admitted one.
    if (now - found->second < interval_) return false;
    found->second = now;
    return true;
  }
  // Only a new key needs room; updating a known key never grows the table.
  if (reported_.size() >= capacity_) MakeRoom(now);
  reported_.emplace(key, now);
  return true;
}

size_t ReportThrottle::Size() const {
  std::lock_guard lock(mutex_);
  return reported_.size();
}

void ReportThrottle::MakeRoom(Clock::time_point now) {
  std::erase_if(reported_, [&](const auto& entry) { return now - entry.second >= interval_; });
  // If expiring frees nothing, the single oldest key goes. In the test, 1000 keys one second apart
  // into 16 slots each push out the oldest.
  if (reported_.size() < capacity_) return;
  reported_.erase(std::min_element(reported_.begin(), reported_.end(),
                                   [](const auto& a, const auto& b) { return a.second < b.second; }));
}

}  // namespace vardbro
