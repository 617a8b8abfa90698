#pragma once

#include <string_view>

#include "db/bookkeeping_services.h"

// How the bookkeeping records its steps and failures.
namespace vardbro {

// The prefix of the bookkeeping's reports in the file log.
inline constexpr std::string_view kBookkeepingLogFile = "Bokforing_";

// A START or SLUT entry in the database event log (written only while that
// log is switched on).
void LogBookingStep(const BookkeepingServices& bookkeeping, std::string_view message, std::string_view action,
                    std::string_view position);

// An error entry in the database event log, written whatever the log's
// setting; while errors are not to go to the database (errorsToDatabaseLog
// off) the file log gets it instead, so no failure goes unrecorded.
void LogBookingError(const BookkeepingServices& bookkeeping, std::string_view message, std::string_view position);

// A report for the operator (file log and event log), not the database log.
void ReportToOperator(const BookkeepingServices& bookkeeping, std::string_view message);

}  // namespace vardbro
