#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "db/odbc/server_connection.h"

namespace vardbro {

struct PoolLimits {
  // Idle sessions kept per connection string; a command runs on four, and up
  // to 20 commands run at once, so a burst leaves more than this behind.
  size_t idlePerDatabase = 16;
  // A session idle this long is closed.
  std::chrono::steady_clock::duration idleLifetime = std::chrono::seconds(60);
  // Whether a thread of the pool closes expired sessions while nothing else
  // happens (else only CloseExpired does).
  bool closeInBackground = true;
};

// The program's own pool of server sessions, per ODBC connection string. The
// driver manager's pooling needs settings in odbcinst.ini that the program
// does not control, so the program keeps its sessions itself. A session is
// lent to one Connection at a time; whoever gives it back has rolled back its
// transaction and switched autocommit on again. Safe for any number of threads.
class ConnectionPool {
 public:
  // The process's pool; it closes its idle sessions when the process ends.
  static ConnectionPool& Process();

  // New sessions get `timeouts`; without, the configured ones, read at every
  // connect.
  explicit ConnectionPool(PoolLimits limits = {}, std::optional<DatabaseTimeouts> timeouts = std::nullopt);
  ~ConnectionPool();
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  struct Lent {
    std::unique_ptr<ServerConnection> session;
    // It was idle in the pool, so the server may have dropped it since.
    bool wasIdle = false;
  };
  // The session given back last for the string, else a new one (DatabaseError
  // when connecting fails).
  Lent Take(const std::string& odbcConnectionString);
  // A new session for the string with the pool's timeouts (DatabaseError
  // when connecting fails): for a Take that finds none idle, and for a
  // session the server dropped.
  std::unique_ptr<ServerConnection> Connect(const std::string& odbcConnectionString) const;
  // Keeps the session for the next Take. Beyond the limit the one unused the
  // longest is closed.
  void Give(std::unique_ptr<ServerConnection> session) noexcept;

  // Closes the sessions idle longer than the lifetime.
  void CloseExpired() noexcept;
  // Closes every idle session, for example before the database is renamed or
  // dropped (the server refuses while sessions are on it).
  void CloseIdle() noexcept;
  size_t IdleCount(const std::string& odbcConnectionString) const;

 private:
  using Sessions = std::deque<std::unique_ptr<ServerConnection>>;

  void CloseExpiredInBackground(const std::stop_token& stop);

  const PoolLimits limits_;
  const std::optional<DatabaseTimeouts> timeouts_;
  mutable std::mutex mutex_;
  std::map<std::string, Sessions> idle_;  // most recently given back last
  std::condition_variable_any wake_;
  std::jthread closer_;  // last member: stopped and joined before the others go
};

}  // namespace vardbro
