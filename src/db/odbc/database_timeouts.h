#pragma once

#include <chrono>
#include <string_view>

namespace vardbro {

// How long the program waits for the practice database. A server that stops
// answering (a hung SQL Server, a row lock another program holds) must fail
// the command with an error within these bounds instead of holding its worker.
struct DatabaseTimeouts {
  // For the login: the driver's SQL_ATTR_LOGIN_TIMEOUT, and the bound after
  // which the program gives up on a driver that does not keep it.
  std::chrono::seconds login{15};
  // For every statement (SQL_ATTR_QUERY_TIMEOUT) and every other request on
  // the session (SQL_ATTR_CONNECTION_TIMEOUT).
  std::chrono::seconds query{30};

  // How long a statement waits for a row or table lock before it fails with
  // the server's lock error: half the statement's time, so that a held lock
  // is reported as such and not as a statement that ran too long.
  std::chrono::milliseconds LockWait() const;
};

inline constexpr std::chrono::seconds kLongestDatabaseTimeout{3600};

// The timeouts from the texts of the settings: a whole number of seconds from
// 1 to 3600 each; anything else (missing, not a number, 0 which would mean
// "wait for ever", too large) gives that timeout's default.
DatabaseTimeouts ParseDatabaseTimeouts(std::string_view loginSeconds, std::string_view querySeconds);

// \Database LoginTimeoutSeconds and QueryTimeoutSeconds, read at every
// connect so that an operator's change counts from the next one.
DatabaseTimeouts ConfiguredDatabaseTimeouts();

}  // namespace vardbro
