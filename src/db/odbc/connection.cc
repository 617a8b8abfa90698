/*
 * Wraps one ODBC session lent by a ConnectionPool. Open takes a session, and Close gives it back
 * only when it is ready for reuse; otherwise it drops it. A session taken from idle is checked
 * once, by ServerAnswers or by the first read, and Reconnect replaces it when the server no longer
 * answers. Transactions switch autocommit off and back on. failed_ keeps a damaged session out of
 * the pool, and primaryKeys_ caches table keys until the next Open.
 */
#include "db/odbc/connection.h"

#include <sqlext.h>

#include "db/odbc/database_error.h"
#include "db/odbc/wide_text.h"
#include "util/text.h"

namespace vardbro {

Connection::Connection(ConnectionPool& pool) : pool_(pool) {}

Connection::~Connection() { Close(); }

template <typename Connect>
auto Connection::Counted(const Connect& connect) {
  try {
    return connect();
  } catch (const DatabaseError&) {
    if (connectFailed_) connectFailed_();
    throw;
  }
}

void Connection::Open(const std::string& odbcConnectionString) {
  Close();
  ConnectionPool::Lent lent = Counted([&] { return pool_.Take(odbcConnectionString); });
  session_ = std::move(lent.session);
  // A freshly made session counts as verified; one taken from idle must be checked before its
  // first use.
  verified_ = !lent.wasIdle;
  failed_ = false;
  primaryKeys_.clear();
}

void Connection::Close() noexcept {
  if (!session_) return;
  // A session that is not ready for reuse is dropped by the reset below, so it never returns to
  // the pool.
  if (ReadyForReuse()) {
    if (verified_) session_->lastUsed = std::chrono::steady_clock::now();
    pool_.Give(std::move(session_));
  }
  session_.reset();
  inTransaction_ = false;
}

bool Connection::ReadyForReuse() noexcept {
  // An open transaction is rolled back, and autocommit switched back on, before the session can be
  // reused. If either step fails, the session is dropped.
  SQLHDBC connection = session_->handle.Get();
  if (inTransaction_) {
    inTransaction_ = false;
    // Autocommit must not be switched on over a transaction still open: that
    // would commit it.
    if (!OdbcSucceeded(SQLEndTran(SQL_HANDLE_DBC, connection, SQL_ROLLBACK)) ||
        !OdbcSucceeded(
            SQLSetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0))) {
      return false;
    }
  }
  return !failed_ && !DriverReportsLost(connection);
}

// A closed connection answers SqlServer.
Dialect Connection::ServerDialect() const { return session_ ? session_->dialect : Dialect::SqlServer; }

const std::string& Connection::ConnectionString() const {
  static const std::string kNone;
  return session_ ? session_->connectionString : kNone;
}

void Connection::Verify() {
  RequireConnected("use the connection");
  if (verified_) return;
  if (!ServerAnswers(*session_)) Reconnect();
  verified_ = true;
}

void Connection::VerifyBeforeNextUse() {
  // Inside a transaction the recheck is skipped, since a reconnect would lose the transaction.
  if (session_ && !inTransaction_) verified_ = false;
}

void Connection::ReadFirst(const std::function<bool()>& read) {
  RequireConnected("use the connection");
  if (verified_) {
    read();
    return;
  }
  // An unverified connection lets the read itself serve as the check. Only a failed read, with no
  // transaction open and no answer from the server, leads to a reconnect and one more read, whose
  // result is not looked at.
  verified_ = true;
  // A read that left a transaction open keeps its session: a check would
  // fail inside a transaction the failure aborted, and end the transaction.
  if (read() || inTransaction_ || ServerAnswers(*session_)) return;
  Reconnect();
  read();
}

void Connection::Reconnect() {
  // Copied before the reset, which destroys the session holding the string.
  const std::string connectionString = session_->connectionString;
  session_.reset();
  session_ = Counted([&] { return pool_.Connect(connectionString); });
}

SQLHDBC Connection::Handle() {
  Verify();
  return session_->handle.Get();
}

StatementHandle Connection::NewStatement() {
  SQLHDBC connection = Handle();
  return vardbro::NewStatement(connection, session_->queryTimeout);
}

void Connection::NoteFailure(const DatabaseError& error) noexcept {
  // Only a timeout marks the session failed; other errors leave it reusable.
  if (IsTimeoutState(error.SqlState())) failed_ = true;
}

void Connection::RequireConnected(const char* action) const {
  if (!session_) throw DatabaseError("08003", std::string("cannot ") + action + ": the connection is closed");
}

void Connection::SetAutocommit(bool on, const char* action) {
  SQLHDBC connection = Handle();
  const SQLRETURN set = SQLSetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT,
                                          reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
  if (!OdbcSucceeded(set)) failed_ = true;
  CheckOdbc(set, SQL_HANDLE_DBC, connection, action);
}

void Connection::BeginTrans() {
  RequireConnected("begin a transaction");
  // A nested BeginTrans is refused with SQLSTATE 25000 instead of joining the open one.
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
  SQLHDBC connection = session_->handle.Get();
  try {
    CheckOdbc(SQLEndTran(SQL_HANDLE_DBC, connection, completion), SQL_HANDLE_DBC, connection, action);
  } catch (...) {
    failed_ = true;
    if (completion == SQL_ROLLBACK) {
      // Switching autocommit on would commit what could not be rolled back;
      // closing the session makes the server roll it back.
      session_.reset();
    } else {
      // The status of this call is not checked: the commit's error is rethrown in any case, and
      // failed_ already keeps the session out of the pool.
      SQLSetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    }
    throw;
  }
  // If autocommit cannot be switched back on, SetAutocommit sets failed_ and raises.
  SetAutocommit(true, action);
}

void Connection::CommitTrans() { EndTransaction(SQL_COMMIT, "commit"); }

void Connection::RollbackTrans() { EndTransaction(SQL_ROLLBACK, "roll back"); }

const std::vector<std::string>& Connection::PrimaryKey(const std::string& table) {
  RequireConnected("read a table's key");
  // Upper-casing makes "fk" and "FK" share one cache entry.
  const std::string cacheKey = ToUpperAscii(table);
  if (const auto found = primaryKeys_.find(cacheKey); found != primaryKeys_.end()) return found->second;

  StatementHandle statement = NewStatement();
  // PostgreSQL keeps unquoted names in lower case, SQL Server as written.
  WideText name = ToWide(ServerDialect() == Dialect::PostgreSQL ? ToLowerAscii(table) : table);
  CheckOdbc(
      SQLPrimaryKeysW(statement.Get(), nullptr, 0, nullptr, 0, name.data(), static_cast<SQLSMALLINT>(name.size())),
      SQL_HANDLE_STMT, statement.Get(), "read a table's key");
  // Ordered by KEY_SEQ, so the key comes out in its declared column order even when the driver
  // returns its rows in another order.
  std::map<SQLSMALLINT, std::string> columns;  // by position in the key
  for (;;) {
    const SQLRETURN fetched = SQLFetch(statement.Get());
    if (fetched == SQL_NO_DATA) break;
    CheckOdbc(fetched, SQL_HANDLE_STMT, statement.Get(), "read a table's key");
    SQLWCHAR column[256] = {};
    SQLLEN columnBytes = 0;
    SQLSMALLINT position = 0;
    SQLLEN positionIndicator = 0;
    CheckOdbc(SQLGetData(statement.Get(), 4, SQL_C_WCHAR, column, sizeof(column), &columnBytes), SQL_HANDLE_STMT,
              statement.Get(), "read a table's key");
    CheckOdbc(SQLGetData(statement.Get(), 5, SQL_C_SSHORT, &position, 0, &positionIndicator), SQL_HANDLE_STMT,
              statement.Get(), "read a table's key");
    // The length is in bytes and is divided by the size of SQLWCHAR. A null or empty name has no
    // positive length and is skipped.
    if (columnBytes > 0) columns[position] = FromWide(column, static_cast<size_t>(columnBytes) / sizeof(SQLWCHAR));
  }
  std::vector<std::string> key;
  for (auto& [position, column] : columns) key.push_back(std::move(column));
  // The reference points into the cache, which Open clears.
  return primaryKeys_[cacheKey] = std::move(key);
}

}  // namespace vardbro
