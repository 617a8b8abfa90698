#pragma once

#include <sql.h>

#include <chrono>
#include <memory>
#include <string>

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
  ServerConnection(std::string odbcConnectionString, ConnectionHandle connected, Dialect serverDialect);
  ~ServerConnection();
  ServerConnection(const ServerConnection&) = delete;
  ServerConnection& operator=(const ServerConnection&) = delete;

  const std::string connectionString;  // what it was made with, its key in the pool
  const ConnectionHandle handle;
  const Dialect dialect;
  // When a command last ran something on it; the pool closes sessions left
  // idle for long.
  std::chrono::steady_clock::time_point lastUsed = std::chrono::steady_clock::now();
};

// A new session (ODBC connection string naming Driver= or DSN=). Throws
// DatabaseError.
std::unique_ptr<ServerConnection> ConnectToServer(const std::string& odbcConnectionString);

// Whether the server still answers on the session: one trivial statement.
bool ServerAnswers(const ServerConnection& connection) noexcept;

// Whether the driver already knows the session to be lost (a statement found
// it so); asks nothing of the server. False when the driver cannot tell.
bool DriverReportsLost(SQLHDBC connection) noexcept;

}  // namespace vardbro
