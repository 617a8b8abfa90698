#include "db/odbc/transaction.h"

#include <exception>

namespace vardbro {

Transaction::Transaction(Connection& connection) : connection_(connection), owns_(!connection.InTransaction()) {
  if (owns_) connection_.BeginTrans();
}

Transaction::~Transaction() { Rollback(); }

void Transaction::Commit() {
  if (!owns_ || !connection_.InTransaction()) return;
  connection_.CommitTrans();
  owns_ = false;
}

void Transaction::Rollback() noexcept {
  if (!owns_) return;
  owns_ = false;
  RollbackOpenTransaction(connection_);
}

void RollbackOpenTransaction(Connection& connection) noexcept {
  try {
    if (connection.InTransaction()) connection.RollbackTrans();
  } catch (const std::exception&) {
    // A transaction that cannot be rolled back ended with its connection.
  }
}

}  // namespace vardbro
