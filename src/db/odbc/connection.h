#pragma once

#include <sql.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/odbc/connection_pool.h"
#include "db/odbc/database_error.h"
#include "db/odbc/server_connection.h"

namespace vardbro {

// One connection to the practice database with its own transaction: isolation
// read committed, read-write, never a login prompt. Outside a transaction every
// statement commits by itself; BeginTrans starts a transaction that lasts until
// CommitTrans or RollbackTrans. Not for sharing between threads.
//
// The session with the server is borrowed from a pool for as long as the
// connection is open. A session that waited in the pool is checked with the
// server just before its first use (one trivial statement), and replaced by a
// fresh connect when the server has dropped it meanwhile (a restart, an
// administrator ending it), so a stale session never fails a command. Close
// gives the session back with its transaction rolled back; one that failed is
// closed instead. No statement outlives its call (RunStatement and PrimaryKey
// free theirs), so a session goes back without any.
class Connection {
 public:
  explicit Connection(ConnectionPool& pool = ConnectionPool::Process());
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Connects with an ODBC connection string (one that names Driver= or DSN=).
  // Throws DatabaseError; a connection already open is closed first.
  void Open(const std::string& odbcConnectionString);
  // Called once for every session this connection fails to open, at Open
  // or when a fresh connect replaces a dropped session: how the owner
  // counts the failures. Must not throw.
  void OnConnectFailure(std::function<void()> failed) { connectFailed_ = std::move(failed); }
  // Rolls back an open transaction and gives the session back. Never fails.
  void Close() noexcept;
  bool Connected() const { return session_ != nullptr; }
  Dialect ServerDialect() const;
  // The string it was opened with; empty when closed.
  const std::string& ConnectionString() const;

  // Makes sure now that the server answers on the session, connecting afresh
  // when it does not (DatabaseError when that fails). Every use does this
  // first; Open leaves it to the first use.
  void Verify();
  // Has the next use check the server again, as after a borrow: for a
  // connection held across a long wait on something else (an answer from
  // the agency), during which the server may have restarted. A connection
  // inside a transaction is left as it is; a fresh session would silently
  // drop the transaction's work.
  void VerifyBeforeNextUse();
  // For a connection whose first use is a read: runs `read` (statements that
  // change nothing; it answers whether it worked and deals with its own
  // errors) without that check beforehand. When it fails on a session that
  // waited in the pool and the server no longer answers there, a fresh
  // connect replaces the session (DatabaseError when that fails) and `read`
  // runs again. Saves the check's round trip; on a connection already in use
  // it simply runs `read`.
  void ReadFirst(const std::function<bool()>& read);

  void BeginTrans();
  void CommitTrans();
  void RollbackTrans();
  bool InTransaction() const { return inTransaction_; }

  // The session's handle for running something on it, verified first.
  SQLHDBC Handle();
  // A statement on the session, verified first, that gives up after the
  // session's query timeout.
  StatementHandle NewStatement();
  // For whoever ran a statement that failed: a statement given up after a
  // timeout leaves the session in a state nobody knows (half a result read,
  // a cancel the server may not have seen), so Close then closes the session
  // instead of lending it out again.
  void NoteFailure(const DatabaseError& error) noexcept;

  // The primary-key columns of a table, as the server spells them; empty when
  // the table has none. Asked once per table while the connection is open.
  const std::vector<std::string>& PrimaryKey(const std::string& table);

 private:
  void RequireConnected(const char* action) const;
  // The server dropped the session: a fresh connect takes its place.
  void Reconnect();
  // `connect`'s result; a DatabaseError it throws is told to connectFailed_ first.
  template <typename Connect>
  auto Counted(const Connect& connect);
  void EndTransaction(SQLSMALLINT completion, const char* action);
  void SetAutocommit(bool on, const char* action);
  // Whether the session can serve the next borrower: transaction rolled back,
  // autocommit on, nothing known to have failed.
  bool ReadyForReuse() noexcept;

  ConnectionPool& pool_;
  std::function<void()> connectFailed_;
  std::unique_ptr<ServerConnection> session_;
  bool verified_ = false;  // the server answered on the session since it was borrowed
  bool failed_ = false;    // ending a transaction, switching autocommit or a statement's timeout failed
  bool inTransaction_ = false;
  std::map<std::string, std::vector<std::string>> primaryKeys_;  // by upper-cased table name
};

}  // namespace vardbro
