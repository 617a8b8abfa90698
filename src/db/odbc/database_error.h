#pragma once

#include <sql.h>

#include <stdexcept>
#include <string>

namespace vardbro {

// A failure reported by the database client or server. what() is the driver's
// message text (several diagnostic records joined by "; "), which is what the
// program logs and shows in replies; the SQLSTATE of the first record tells
// callers what kind of failure it was.
class DatabaseError : public std::runtime_error {
 public:
  DatabaseError(std::string sqlState, const std::string& message)
      : std::runtime_error(message), sqlState_(std::move(sqlState)) {}

  // Five characters, for example "23505" (unique violation) or "08001"
  // (cannot connect); "HY000" when the driver gave none.
  const std::string& SqlState() const { return sqlState_; }

 private:
  std::string sqlState_;
};

// Throws DatabaseError with the diagnostic records of `handle` when `result`
// is not a success. `action` says what was attempted ("connect", "execute").
void CheckOdbc(SQLRETURN result, SQLSMALLINT handleType, SQLHANDLE handle, const char* action);

inline bool OdbcSucceeded(SQLRETURN result) { return result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO; }

}  // namespace vardbro
