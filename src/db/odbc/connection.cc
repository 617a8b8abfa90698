#include "db/odbc/connection.h"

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

}  // namespace

Connection::~Connection() { Close(); }

void Connection::Open(const std::string& odbcConnectionString) {
  Close();
  if (!handle_) {
    SQLHANDLE dbc = SQL_NULL_HANDLE;
    CheckOdbc(SQLAllocHandle(SQL_HANDLE_DBC, OdbcEnvironment::Process().handle(), &dbc), SQL_HANDLE_ENV,
              OdbcEnvironment::Process().handle(), "create a connection");
    handle_ = ConnectionHandle(dbc);
  }
  primaryKeys_.clear();
  const WideText text = ToWide(odbcConnectionString);
  SQLWCHAR completed[1024];
  SQLSMALLINT completedLength = 0;
  std::unique_lock connecting(ConnectMutex());
  CheckOdbc(SQLDriverConnectW(handle_.get(), nullptr, const_cast<SQLWCHAR*>(text.c_str()),
                              static_cast<SQLSMALLINT>(text.size()), completed,
                              static_cast<SQLSMALLINT>(std::size(completed)), &completedLength,
                              SQL_DRIVER_NOPROMPT),
            SQL_HANDLE_DBC, handle_.get(), "connect");
  connecting.unlock();
  connected_ = true;
  try {
    dialect_ = DialectOf(handle_.get());
    SQLUINTEGER isolation = 0;
    if (!OdbcSucceeded(SQLGetConnectAttr(handle_.get(), SQL_ATTR_TXN_ISOLATION, &isolation, 0, nullptr)) ||
        isolation != SQL_TXN_READ_COMMITTED) {
      CheckOdbc(SQLSetConnectAttr(handle_.get(), SQL_ATTR_TXN_ISOLATION,
                                  reinterpret_cast<SQLPOINTER>(SQL_TXN_READ_COMMITTED), 0),
                SQL_HANDLE_DBC, handle_.get(), "set isolation read committed");
    }
    CheckOdbc(SQLSetConnectAttr(handle_.get(), SQL_ATTR_ACCESS_MODE,
                                reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_WRITE), 0),
              SQL_HANDLE_DBC, handle_.get(), "set read-write mode");
  } catch (...) {
    Close();
    throw;
  }
}

void Connection::Close() noexcept {
  if (!connected_) return;
  if (inTransaction_) {
    SQLEndTran(SQL_HANDLE_DBC, handle_.get(), SQL_ROLLBACK);
    SQLSetConnectAttr(handle_.get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    inTransaction_ = false;
  }
  SQLDisconnect(handle_.get());
  connected_ = false;
}

void Connection::RequireConnected(const char* action) const {
  if (!connected_) throw DatabaseError("08003", std::string("cannot ") + action + ": the connection is closed");
}

void Connection::SetAutocommit(bool on, const char* action) {
  CheckOdbc(SQLSetConnectAttr(handle_.get(), SQL_ATTR_AUTOCOMMIT,
                              reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0),
            SQL_HANDLE_DBC, handle_.get(), action);
}

void Connection::BeginTrans() {
  RequireConnected("begin a transaction");
  if (inTransaction_) throw DatabaseError("25000", "a transaction is already open on this connection");
  SetAutocommit(false, "begin a transaction");
  inTransaction_ = true;
}

void Connection::EndTransaction(SQLSMALLINT completion, const char* action) {
  RequireConnected(action);
  if (!inTransaction_) throw DatabaseError("25000", std::string("cannot ") + action + ": no transaction is open");
  // The transaction is over whatever the server says; a failed commit has
  // rolled back there.
  inTransaction_ = false;
  const SQLRETURN ended = SQLEndTran(SQL_HANDLE_DBC, handle_.get(), completion);
  try {
    CheckOdbc(ended, SQL_HANDLE_DBC, handle_.get(), action);
  } catch (...) {
    SQLSetConnectAttr(handle_.get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    throw;
  }
  SetAutocommit(true, action);
}

void Connection::CommitTrans() { EndTransaction(SQL_COMMIT, "commit"); }

void Connection::RollbackTrans() { EndTransaction(SQL_ROLLBACK, "roll back"); }

const std::vector<std::string>& Connection::PrimaryKey(const std::string& table) {
  RequireConnected("read a table's key");
  const std::string cacheKey = ToUpperAscii(table);
  if (const auto found = primaryKeys_.find(cacheKey); found != primaryKeys_.end()) return found->second;

  SQLHANDLE raw = SQL_NULL_HANDLE;
  CheckOdbc(SQLAllocHandle(SQL_HANDLE_STMT, handle_.get(), &raw), SQL_HANDLE_DBC, handle_.get(),
            "create a statement");
  StatementHandle statement(raw);
  // PostgreSQL keeps unquoted names in lower case, SQL Server as written.
  WideText name = ToWide(dialect_ == Dialect::PostgreSQL ? ToLowerAscii(table) : table);
  CheckOdbc(SQLPrimaryKeysW(statement.get(), nullptr, 0, nullptr, 0, name.data(),
                            static_cast<SQLSMALLINT>(name.size())),
            SQL_HANDLE_STMT, statement.get(), "read a table's key");
  std::map<SQLSMALLINT, std::string> columns;  // by position in the key
  for (;;) {
    const SQLRETURN fetched = SQLFetch(statement.get());
    if (fetched == SQL_NO_DATA) break;
    CheckOdbc(fetched, SQL_HANDLE_STMT, statement.get(), "read a table's key");
    SQLWCHAR column[256] = {};
    SQLLEN columnBytes = 0;
    SQLSMALLINT position = 0;
    SQLLEN positionIndicator = 0;
    CheckOdbc(SQLGetData(statement.get(), 4, SQL_C_WCHAR, column, sizeof(column), &columnBytes),
              SQL_HANDLE_STMT, statement.get(), "read a table's key");
    CheckOdbc(SQLGetData(statement.get(), 5, SQL_C_SSHORT, &position, 0, &positionIndicator), SQL_HANDLE_STMT,
              statement.get(), "read a table's key");
    if (columnBytes > 0) columns[position] = FromWide(column, static_cast<size_t>(columnBytes) / sizeof(SQLWCHAR));
  }
  std::vector<std::string> key;
  for (auto& [position, column] : columns) key.push_back(std::move(column));
  return primaryKeys_[cacheKey] = std::move(key);
}

}  // namespace vardbro
