#include "bookkeeping/booking_log.h"

#include <string>

#include "bookkeeping/database_log.h"

namespace vardbro {

void LogBookingStep(TDM2& dm, std::string_view message, std::string_view action, std::string_view position) {
  WriteLogg(dm, message, action, position, 0, 0);
}

void LogBookingError(TDM2& dm, std::string_view message, std::string_view position) {
  if (dm.bookkeepingFlags.ErrorsToDatabaseLog) {
    WriteLogg(dm, message, "", position, 1, 0);
  } else {
    dm.Log_Error(std::string(position) + ": " + std::string(message), kBookkeepingLogFile);
  }
}

void ReportToOperator(TDM2& dm, std::string_view message) { dm.Log_Error(message, kBookkeepingLogFile); }

}  // namespace vardbro
