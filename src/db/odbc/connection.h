#pragma once

#include <sql.h>

#include <map>
#include <string>
#include <vector>

#include "db/odbc/odbc_handle.h"

namespace vardbro {

// Which database server a connection reached. Statements are written once, in
// the SQL Server dialect; only the schema scripts differ per dialect.
enum class Dialect { SqlServer, PostgreSQL };

// One connection to the practice database with its own transaction: isolation
// read committed, read-write, never a login prompt. Outside a transaction every
// statement commits by itself; BeginTrans starts a transaction that lasts until
// CommitTrans or RollbackTrans. Not for sharing between threads.
class Connection {
 public:
  Connection() = default;
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Connects with an ODBC connection string (one that names Driver= or DSN=).
  // Throws DatabaseError; a connection already open is closed first.
  void Open(const std::string& odbcConnectionString);
  // Rolls back an open transaction and disconnects. Never fails.
  void Close() noexcept;
  bool Connected() const { return connected_; }
  Dialect dialect() const { return dialect_; }

  void BeginTrans();
  void CommitTrans();
  void RollbackTrans();
  bool InTransaction() const { return inTransaction_; }

  SQLHDBC handle() const { return handle_.get(); }

  // The primary-key columns of a table, as the server spells them; empty when
  // the table has none. Asked once per table and connection.
  const std::vector<std::string>& PrimaryKey(const std::string& table);

 private:
  void RequireConnected(const char* action) const;
  void EndTransaction(SQLSMALLINT completion, const char* action);
  void SetAutocommit(bool on, const char* action);

  ConnectionHandle handle_;
  bool connected_ = false;
  bool inTransaction_ = false;
  Dialect dialect_ = Dialect::SqlServer;
  std::map<std::string, std::vector<std::string>> primaryKeys_;  // by upper-cased table name
};

}  // namespace vardbro
