/*
 * Scope guards that begin, commit or roll back a transaction on a Connection; owns_ records
 * whether the guard began the transaction and so must end it.
 */
#include "db/odbc/transaction.h"

#include <exception>

namespace vardbro {

Transaction::Transaction(Connection& connection) : connection_(connection), owns_(!connection.InTransaction()) {
  if (owns_) connection_.BeginTrans();
}

Transaction::Transaction(Connection& connection, OwnUnit unit) : connection_(connection), owns_(false) {
  if (connection_.InTransaction()) throw TransactionAlreadyOpen(unit.name);
  connection_.BeginTrans();
  owns_ = true;
}

Transaction::~Transaction() { Rollback(); }

void Transaction::Commit() {
  // Commits nothing when the transaction was already ended elsewhere. A throwing CommitTrans
  // leaves owns_ set, so the destructor rolls back.
  if (!owns_ || !connection_.InTransaction()) return;
  connection_.CommitTrans();
  owns_ = false;
}

void Transaction::Rollback() noexcept {
  if (!owns_) return;
  // Cleared first, so a second call or the destructor does nothing even if the rollback throws.
  owns_ = false;
  RollbackOpenTransaction(connection_);
}

TransactionAlreadyOpen::TransactionAlreadyOpen(std::string_view unit)
    : std::logic_error(std::string(unit) + " runs in a unit of its own, but its connection is inside another unit") {}

void RollbackOpenTransaction(Connection& connection) noexcept {
  try {
    if (connection.InTransaction()) connection.RollbackTrans();
  } catch (const std::exception&) {
    // A transaction that cannot be rolled back ended with its connection.
  }
}

}  // namespace vardbro
