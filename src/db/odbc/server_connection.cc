#include "db/odbc/server_connection.h"

#include <sqlext.h>

#include <mutex>

#include "db/odbc/database_error.h"
#include "db/odbc/odbc_environment.h"
#include "db/odbc/wide_text.h"
#include "util/text.h"

namespace vardbro {

namespace {

Dialect DialectOf(SQLHDBC connection) {
  SQLWCHAR name[128] = {};
  SQLSMALLINT bytes = 0;
  CheckOdbc(SQLGetInfoW(connection, SQL_DBMS_NAME, name, sizeof(name), &bytes), SQL_HANDLE_DBC, connection,
            "ask the server's name");
  return IContains(FromWide(name, static_cast<size_t>(bytes) / sizeof(SQLWCHAR)), "PostgreSQL")
             ? Dialect::PostgreSQL
             : Dialect::SqlServer;
}

// Connects one at a time within the process: the PostgreSQL driver changes
// the process's locale while it connects (setlocale), which is not safe
// against another thread doing the same.
std::mutex& ConnectMutex() {
  static std::mutex mutex;
  return mutex;
}

void SetSessionAttributes(SQLHDBC connection) {
  SQLUINTEGER isolation = 0;
  if (!OdbcSucceeded(SQLGetConnectAttr(connection, SQL_ATTR_TXN_ISOLATION, &isolation, 0, nullptr)) ||
      isolation != SQL_TXN_READ_COMMITTED) {
    CheckOdbc(SQLSetConnectAttr(connection, SQL_ATTR_TXN_ISOLATION,
                                reinterpret_cast<SQLPOINTER>(SQL_TXN_READ_COMMITTED), 0),
              SQL_HANDLE_DBC, connection, "set isolation read committed");
  }
  CheckOdbc(SQLSetConnectAttr(connection, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_WRITE), 0),
            SQL_HANDLE_DBC, connection, "set read-write mode");
}

}  // namespace

ServerConnection::ServerConnection(std::string odbcConnectionString, ConnectionHandle connected, Dialect serverDialect)
    : connectionString(std::move(odbcConnectionString)), handle(std::move(connected)), dialect(serverDialect) {}

ServerConnection::~ServerConnection() {
  if (OdbcSucceeded(SQLDisconnect(handle.get()))) return;
  // A session inside a transaction stays connected: end that and try again.
  SQLEndTran(SQL_HANDLE_DBC, handle.get(), SQL_ROLLBACK);
  SQLDisconnect(handle.get());
}

std::unique_ptr<ServerConnection> ConnectToServer(const std::string& odbcConnectionString) {
  SQLHANDLE dbc = SQL_NULL_HANDLE;
  CheckOdbc(SQLAllocHandle(SQL_HANDLE_DBC, OdbcEnvironment::Process().handle(), &dbc), SQL_HANDLE_ENV,
            OdbcEnvironment::Process().handle(), "create a connection");
  ConnectionHandle handle(dbc);
  const WideText text = ToWide(odbcConnectionString);
  SQLWCHAR completed[1024];
  SQLSMALLINT completedLength = 0;
  {
    std::lock_guard connecting(ConnectMutex());
    CheckOdbc(SQLDriverConnectW(dbc, nullptr, const_cast<SQLWCHAR*>(text.c_str()),
                                static_cast<SQLSMALLINT>(text.size()), completed,
                                static_cast<SQLSMALLINT>(std::size(completed)), &completedLength, SQL_DRIVER_NOPROMPT),
              SQL_HANDLE_DBC, dbc, "connect");
  }
  try {
    SetSessionAttributes(dbc);
    const Dialect dialect = DialectOf(dbc);
    return std::make_unique<ServerConnection>(odbcConnectionString, std::move(handle), dialect);
  } catch (...) {
    SQLDisconnect(dbc);
    throw;
  }
}

bool ServerAnswers(const ServerConnection& connection) noexcept {
  SQLHANDLE raw = SQL_NULL_HANDLE;
  if (!OdbcSucceeded(SQLAllocHandle(SQL_HANDLE_STMT, connection.handle.get(), &raw))) return false;
  const StatementHandle statement(raw);
  SQLWCHAR trivial[] = {'S', 'E', 'L', 'E', 'C', 'T', ' ', '1', 0};
  return OdbcSucceeded(SQLExecDirectW(statement.get(), trivial, SQL_NTS));
}

bool DriverReportsLost(SQLHDBC connection) noexcept {
  SQLUINTEGER dead = SQL_CD_FALSE;
  return OdbcSucceeded(SQLGetConnectAttr(connection, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
         dead == SQL_CD_TRUE;
}

}  // namespace vardbro
