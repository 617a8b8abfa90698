/*
 * Routes the bookkeeping's records. Steps and errors become WriteLogg entries in the database
 * event log. While errorsToDatabaseLog is off, an error goes to the file log instead, prefixed
 * with its position. Operator reports always go to the file log.
 */
#include "bookkeeping/booking_log.h"

#include <string>

#include "bookkeeping/database_log.h"

namespace vardbro {

void LogBookingStep(const BookkeepingServices& bookkeeping, std::string_view message, std::string_view action,
                    std::string_view position) {
  WriteLogg(bookkeeping, message, action, position, 0, 0);
}

void LogBookingError(const BookkeepingServices& bookkeeping, std::string_view message, std::string_view position) {
  if (bookkeeping.flags.errorsToDatabaseLog) {
    WriteLogg(bookkeeping, message, "", position, 1, 0);
  } else {
    bookkeeping.report.LogError(std::string(position) + ": " + std::string(message), kBookkeepingLogFile);
  }
}

void ReportToOperator(const BookkeepingServices& bookkeeping, std::string_view message) {
  bookkeeping.report.LogError(message, kBookkeepingLogFile);
}

}  // namespace vardbro
