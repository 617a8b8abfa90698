#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "db/odbc/connection.h"

namespace vardbro {

// Names a unit of work that stands on its own (see Transaction).
struct OwnUnit {
  std::string_view name;
};

// A unit of work on one connection, for the length of a scope:
//
//   Transaction t(dm.database2);                                   // a step
//   Transaction t(dm.database3, OwnUnit{"the journal's failure record"});
//   ... writes ...
//   t.Commit();
//
// Leaving the scope without Commit (an early return, an exception) rolls back
// quietly.
//
// A step joins a transaction already open on its connection and leaves it to
// whoever began it: Commit and the destructor then do nothing, so an inner
// step never ends the caller's work. A unit of its own (the command's work,
// the counters, the settings store, the journal's records) commits exactly
// its own writes: it refuses (TransactionAlreadyOpen) a connection on which
// another unit is open rather than commit or undo that unit's work.
class Transaction {
 public:
  explicit Transaction(Connection& connection);
  Transaction(Connection& connection, OwnUnit unit);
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

// A unit of its own was asked for on a connection inside another unit: a
// fault of the code, never of the data.
class TransactionAlreadyOpen : public std::logic_error {
 public:
  explicit TransactionAlreadyOpen(std::string_view unit);
};

// Rolls back whatever transaction is open on the connection, whoever began
// it, quietly: a transaction that cannot be rolled back ended with its
// connection. For a step that must start clean, or that undoes its caller's
// work on failure.
void RollbackOpenTransaction(Connection& connection) noexcept;

}  // namespace vardbro
