#pragma once

#include <sql.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "db/odbc/database_timeouts.h"
#include "db/odbc/odbc_handle.h"

namespace vardbro {

// Which database server a connection reached. Statements are written once, in
// the SQL Server dialect; only the schema scripts differ per dialect.
enum class Dialect { SqlServer, PostgreSQL };

// One session with the database server, the thing the connection pool keeps
// between commands: connected with isolation read committed, read-write, no
// login prompt, autocommit on whenever it is not lent out. Disconnects when it
// goes away.
struct ServerConnection {
  ServerConnection(std::string odbcConnectionString, ConnectionHandle connected, Dialect serverDialect,
                   std::chrono::seconds statementTimeout);
  ~ServerConnection();
  ServerConnection(const ServerConnection&) = delete;
  ServerConnection& operator=(const ServerConnection&) = delete;

  const std::string connectionString;  // what it was made with, its key in the pool
  const ConnectionHandle handle;
  const Dialect dialect;
  // Every statement on the session gives up after this long.
  const std::chrono::seconds queryTimeout;
  // When a command last ran something on it; the pool closes sessions left
  // idle for long.
  std::chrono::steady_clock::time_point lastUsed = std::chrono::steady_clock::now();
};

// A new session (ODBC connection string naming Driver= or DSN=) with the
// configured timeouts (database_timeouts.h): the login's, the statements',
// and a lock wait of the session (SQL Server's LOCK_TIMEOUT, PostgreSQL's
// lock_timeout), so that a row another program holds fails the statement
// with the server's lock error instead of holding it. Throws DatabaseError.
std::unique_ptr<ServerConnection> ConnectToServer(const std::string& odbcConnectionString);
// The same with timeouts of the caller's (a status read that must not wait
// as long as a command may).
std::unique_ptr<ServerConnection> ConnectToServer(const std::string& odbcConnectionString,
                                                  const DatabaseTimeouts& timeouts);

// A statement on the session that gives up after `timeout` (the server's
// query timeout, HYT00). Throws DatabaseError.
StatementHandle NewStatement(SQLHDBC connection, std::chrono::seconds timeout);

// Whether the server still answers on the session: one trivial statement,
// given a few seconds at most; a server that cannot answer that in time is
// as good as gone.
bool ServerAnswers(const ServerConnection& connection) noexcept;

// Whether a failure with this SQLSTATE means the statement was given up
// (query or connection timeout, PostgreSQL's statement cancelled): the
// session's state is then unknown, so it is not lent out again.
bool IsTimeoutState(std::string_view sqlState);

// Whether the driver already knows the session to be lost (a statement found
// it so); asks nothing of the server. False when the driver cannot tell.
bool DriverReportsLost(SQLHDBC connection) noexcept;

}  // namespace vardbro
