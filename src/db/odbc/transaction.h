#pragma once

#include "db/odbc/connection.h"

namespace vardbro {

// A transaction on one connection for the length of a scope:
//
//   Transaction t(dm.Database2);
//   ... writes ...
//   t.Commit();
//
// Leaving the scope without Commit (an early return, an exception) rolls back
// quietly. When the connection is already inside a transaction the guard
// joins it and leaves it to whoever began it: Commit and the destructor then
// do nothing, so an inner step never ends the caller's work.
class Transaction {
 public:
  explicit Transaction(Connection& connection);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // Commits a transaction this guard began; errors reach the caller (and
  // the destructor then rolls back what is left).
  void Commit();
  // Rolls back now, quietly; the guard is done afterwards.
  void Rollback() noexcept;

  // Whether this guard began the transaction (and so ends it).
  bool Owns() const { return owns_; }

 private:
  Connection& connection_;
  bool owns_;
};

// Rolls back whatever transaction is open on the connection, whoever began
// it, quietly: a transaction that cannot be rolled back ended with its
// connection. For a step that must start clean, or that undoes its caller's
// work on failure.
void RollbackOpenTransaction(Connection& connection) noexcept;

}  // namespace vardbro
