/*
 * Keeps idle server sessions per ODBC connection string and lends them out. Take returns the
 * session given back last, or connects anew when none is idle. Give stores a returned session and
 * closes the surplus past the per-string limit, and CloseExpired closes those idle past the
 * lifetime. One mutex guards the map of idle sessions, and sessions leaving the pool are destroyed
 * only after it is released. An optional background thread runs CloseExpired at intervals until
 * the destructor stops it.
 */
#include "db/odbc/connection_pool.h"

#include <algorithm>
#include <vector>

#include "db/odbc/database_error.h"
#include "db/odbc/odbc_environment.h"

namespace vardbro {

namespace {

using SteadyClock = std::chrono::steady_clock;

// How often the background closer looks, against the lifetime.
constexpr int kChecksPerLifetime = 4;
// This floor keeps a zero or tiny lifetime from making the closer loop without pause.
constexpr std::chrono::seconds kShortestCheckInterval{1};

// The process's pool is made after the ODBC environment, so that the
// environment outlives the pool's sessions. An environment that cannot be made
// now is reported by the first connect.
PoolLimits EnvironmentFirst() {
  try {
    OdbcEnvironment::Process();
  } catch (const DatabaseError&) {
  }
  return PoolLimits{};
}

}  // namespace

ConnectionPool& ConnectionPool::Process() {
  static ConnectionPool pool(EnvironmentFirst());
  return pool;
}

ConnectionPool::ConnectionPool(PoolLimits limits, std::optional<DatabaseTimeouts> timeouts)
    : limits_(limits), timeouts_(timeouts) {
  if (limits_.closeInBackground) {
    closer_ = std::jthread([this](const std::stop_token& stop) { CloseExpiredInBackground(stop); });
  }
}

ConnectionPool::~ConnectionPool() {
  // Assigning an empty jthread requests stop on the closer and joins it, so the closer no longer
  // touches idle_ when CloseIdle empties it.
  closer_ = {};
  CloseIdle();
}

ConnectionPool::Lent ConnectionPool::Take(const std::string& odbcConnectionString) {
  {
    std::lock_guard lock(mutex_);
    // back() is the session given back last; a deque emptied here stays in the map until
    // CloseExpired erases it.
    if (const auto found = idle_.find(odbcConnectionString); found != idle_.end() && !found->second.empty()) {
      Lent lent{std::move(found->second.back()), true};
      found->second.pop_back();
      return lent;
    }
  }
  // The connect runs outside the lock, so a slow login does not hold up other threads taking or
  // giving sessions.
  return Lent{Connect(odbcConnectionString), false};
}

std::unique_ptr<ServerConnection> ConnectionPool::Connect(const std::string& odbcConnectionString) const {
  return timeouts_ ? ConnectToServer(odbcConnectionString, *timeouts_) : ConnectToServer(odbcConnectionString);
}

void ConnectionPool::Give(std::unique_ptr<ServerConnection> session) noexcept {
  if (!session) return;
  std::unique_ptr<ServerConnection> surplus;  // closed outside the lock
  try {
    std::lock_guard lock(mutex_);
    Sessions& sessions = idle_[session->connectionString];
    sessions.push_back(std::move(session));
    // Example: with a limit of 2 and a third session given back, the one with the earliest
    // lastUsed goes, which may be the one just added.
    if (sessions.size() > limits_.idlePerDatabase) {
      const auto oldest = std::min_element(sessions.begin(), sessions.end(),
                                           [](const auto& a, const auto& b) { return a->lastUsed < b->lastUsed; });
      surplus = std::move(*oldest);
      sessions.erase(oldest);
    }
  } catch (const std::exception&) {
    // No memory for the list: the session is closed instead of kept.
  }
}

void ConnectionPool::CloseExpired() noexcept {
  std::vector<std::unique_ptr<ServerConnection>> expired;  // closed outside the lock
  {
    std::lock_guard lock(mutex_);
    // With a zero lifetime the deadline is now, so every idle session counts as expired.
    const auto deadline = SteadyClock::now() - limits_.idleLifetime;
    for (auto entry = idle_.begin(); entry != idle_.end();) {
      Sessions& sessions = entry->second;
      for (auto session = sessions.begin(); session != sessions.end();) {
        if ((*session)->lastUsed <= deadline) {
          expired.push_back(std::move(*session));
          session = sessions.erase(session);
        } else {
          ++session;
        }
      }
      entry = sessions.empty() ? idle_.erase(entry) : std::next(entry);
    }
  }
}

void ConnectionPool::CloseIdle() noexcept {
  std::map<std::string, Sessions> idle;
  {
    std::lock_guard lock(mutex_);
    // The swapped-out sessions are destroyed when the local map goes out of scope, after the lock
    // is released.
    idle.swap(idle_);
  }
}

size_t ConnectionPool::IdleCount(const std::string& odbcConnectionString) const {
  std::lock_guard lock(mutex_);
  const auto found = idle_.find(odbcConnectionString);
  return found == idle_.end() ? 0 : found->second.size();
}

void ConnectionPool::CloseExpiredInBackground(const std::stop_token& stop) {
  const auto interval =
      std::max<SteadyClock::duration>(limits_.idleLifetime / kChecksPerLifetime, kShortestCheckInterval);
  std::unique_lock lock(mutex_);
  // wait_for returns true only once stop is requested, and the stop request also wakes the wait; a
  // timeout returns false and runs a pass. The lock is dropped around CloseExpired because
  // CloseExpired takes mutex_ itself, and std::mutex is not recursive.
  while (!wake_.wait_for(lock, stop, interval, [&stop] { return stop.stop_requested(); })) {
    lock.unlock();
    CloseExpired();
    lock.lock();
  }
}

}  // namespace vardbro
