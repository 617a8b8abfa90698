/*
 * Turns the settings' texts into login and query timeouts, and derives the lock wait from the
 * query timeout.
 */
#include "db/odbc/database_timeouts.h"

#include <optional>

#include "host/registry/settings.h"
#include "util/text.h"

namespace vardbro {

namespace {

std::optional<std::chrono::seconds> SecondsIn(std::string_view text) {
  // Blanks are trimmed first, so " 20 " parses as 20; a value outside 1 to 3600 leaves the
  // caller's default.
  const std::optional<int32_t> seconds = ParseInteger(Trim(text));
  if (!seconds || *seconds < 1 || *seconds > kLongestDatabaseTimeout.count()) return std::nullopt;
  return std::chrono::seconds(*seconds);
}

}  // namespace

std::chrono::milliseconds DatabaseTimeouts::LockWait() const {
  // Example: a 30 s query gives 15000 ms; a 1 s query gives 500 ms, which is raised to the 1 s
  // floor.
  return std::max<std::chrono::milliseconds>(std::chrono::milliseconds(query) / 2, std::chrono::seconds(1));
}

DatabaseTimeouts ParseDatabaseTimeouts(std::string_view loginSeconds, std::string_view querySeconds) {
  DatabaseTimeouts timeouts;
  timeouts.login = SecondsIn(loginSeconds).value_or(timeouts.login);
  timeouts.query = SecondsIn(querySeconds).value_or(timeouts.query);
  return timeouts;
}

DatabaseTimeouts ConfiguredDatabaseTimeouts() {
  return ParseDatabaseTimeouts(ReadSetting("\\Database", "LoginTimeoutSeconds"),
                               ReadSetting("\\Database", "QueryTimeoutSeconds"));
}

}  // namespace vardbro
