/*
 * Builds a ready session on top of LogIn. It sets read-committed isolation and read-write mode,
 * asks the server's name to choose the dialect, then sets the session's lock wait in that dialect.
 * A failure after the login disconnects before the error goes on, and the handle's owner then
 * frees the handle. NewStatement gives each statement its query timeout and serves the liveness
 * check and lock-wait setup too. The remaining helpers judge a session from a failure's SQLSTATE
 * or from the driver's dead-connection flag.
 */
#include "db/odbc/server_connection.h"

#include <sqlext.h>

#include <algorithm>

#include "db/odbc/database_error.h"
#include "db/odbc/login.h"
#include "db/odbc/wide_text.h"
#include "util/text.h"

namespace vardbro {

namespace {

Dialect DialectOf(SQLHDBC connection) {
  SQLWCHAR name[128] = {};
  SQLSMALLINT bytes = 0;
  CheckOdbc(SQLGetInfoW(connection, SQL_DBMS_NAME, name, sizeof(name), &bytes), SQL_HANDLE_DBC, connection,
            "ask the server's name");
  // The length comes back in bytes, hence the division. Any name not containing "PostgreSQL",
  // ignoring case, is taken for SQL Server.
  return IContains(FromWide(name, static_cast<size_t>(bytes) / sizeof(SQLWCHAR)), "PostgreSQL") ? Dialect::PostgreSQL
                                                                                                : Dialect::SqlServer;
}

// The liveness check's own bound: a trivial statement needs no more.
constexpr std::chrono::seconds kLivenessTimeout{5};

void SetSessionAttributes(SQLHDBC connection) {
  SQLUINTEGER isolation = 0;
  // Set only when the current level differs or cannot be read, so a driver already at read
  // committed is not asked to change it.
  if (!OdbcSucceeded(SQLGetConnectAttr(connection, SQL_ATTR_TXN_ISOLATION, &isolation, 0, nullptr)) ||
      isolation != SQL_TXN_READ_COMMITTED) {
    CheckOdbc(
        SQLSetConnectAttr(connection, SQL_ATTR_TXN_ISOLATION, reinterpret_cast<SQLPOINTER>(SQL_TXN_READ_COMMITTED), 0),
        SQL_HANDLE_DBC, connection, "set isolation read committed");
  }
  CheckOdbc(SQLSetConnectAttr(connection, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_WRITE), 0),
            SQL_HANDLE_DBC, connection, "set read-write mode");
}

void RunOnSession(SQLHDBC connection, std::string_view statementText, std::chrono::seconds timeout,
                  const char* action) {
  const StatementHandle statement = NewStatement(connection, timeout);
  WideText text = ToWide(statementText);
  CheckOdbc(SQLExecDirectW(statement.Get(), text.data(), static_cast<SQLINTEGER>(text.size())), SQL_HANDLE_STMT,
            statement.Get(), action);
}

void SetLockWait(SQLHDBC connection, Dialect dialect, const DatabaseTimeouts& timeouts) {
  // The count is sent as milliseconds, e.g. 30000 gives "SET lock_timeout = 30000" on PostgreSQL
  // and "SET LOCK_TIMEOUT 30000" otherwise.
  const std::string milliseconds = std::to_string(timeouts.LockWait().count());
  const std::string statement =
      dialect == Dialect::PostgreSQL ? "SET lock_timeout = " + milliseconds : "SET LOCK_TIMEOUT " + milliseconds;
  // Bounded by the query timeout, like every other statement on the session.
  RunOnSession(connection, statement, timeouts.query, "set the lock timeout");
}

}  // namespace

ServerConnection::ServerConnection(std::string odbcConnectionString, ConnectionHandle connected, Dialect serverDialect,
                                   std::chrono::seconds statementTimeout)
    : connectionString(std::move(odbcConnectionString)),
      handle(std::move(connected)),
      dialect(serverDialect),
      queryTimeout(statementTimeout) {}

ServerConnection::~ServerConnection() {
  if (OdbcSucceeded(SQLDisconnect(handle.Get()))) return;
  // A session inside a transaction stays connected: end that and try again.
  SQLEndTran(SQL_HANDLE_DBC, handle.Get(), SQL_ROLLBACK);
  SQLDisconnect(handle.Get());
}

std::unique_ptr<ServerConnection> ConnectToServer(const std::string& odbcConnectionString) {
  return ConnectToServer(odbcConnectionString, ConfiguredDatabaseTimeouts());
}

std::unique_ptr<ServerConnection> ConnectToServer(const std::string& odbcConnectionString,
                                                  const DatabaseTimeouts& timeouts) {
  ConnectionHandle handle = LogIn(odbcConnectionString, timeouts);
  SQLHDBC dbc = handle.Get();
  try {
    SetSessionAttributes(dbc);
    const Dialect dialect = DialectOf(dbc);
    SetLockWait(dbc, dialect, timeouts);
    // The timeouts' query value becomes the session's queryTimeout for its later statements.
    return std::make_unique<ServerConnection>(odbcConnectionString, std::move(handle), dialect, timeouts.query);
  } catch (...) {
    // Disconnects while handle still owns the connection, so leaving the scope frees it
    // afterwards; the error is rethrown unchanged.
    SQLDisconnect(dbc);
    throw;
  }
}

StatementHandle NewStatement(SQLHDBC connection, std::chrono::seconds timeout) {
  SQLHANDLE raw = SQL_NULL_HANDLE;
  CheckOdbc(SQLAllocHandle(SQL_HANDLE_STMT, connection, &raw), SQL_HANDLE_DBC, connection, "create a statement");
  // Owned before the attribute is set, so a failure there frees the statement.
  StatementHandle statement(raw);
  CheckOdbc(SQLSetStmtAttr(statement.Get(), SQL_ATTR_QUERY_TIMEOUT,
                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeout.count())), 0),
            SQL_HANDLE_STMT, statement.Get(), "set the query timeout");
  return statement;
}

bool ServerAnswers(const ServerConnection& connection) noexcept {
  try {
    // The smaller bound wins, e.g. a query timeout of 30 s gives 5 s and one of 2 s gives 2 s. Any
    // std::exception, not just a timeout, counts as no answer.
    RunOnSession(connection.handle.Get(), "SELECT 1", std::min(connection.queryTimeout, kLivenessTimeout),
                 "check the server");
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool IsTimeoutState(std::string_view sqlState) {
  return sqlState == "HYT00" || sqlState == "HYT01" || sqlState == "57014";
}

bool DriverReportsLost(SQLHDBC connection) noexcept {
  // Starts false, so a driver that fails the call reads as alive.
  SQLUINTEGER dead = SQL_CD_FALSE;
  return OdbcSucceeded(SQLGetConnectAttr(connection, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
         dead == SQL_CD_TRUE;
}

}  // namespace vardbro
