/*
 * Claims a pending row by inserting it into FKSANDNING, where a second claim of the same row fails
 * with a constraint error. Claims older than kStaleSendingClaim are deleted first, so a dead run's
 * claim can be taken over. SendingClaim gives back only a claim it actually holds, when it is
 * destroyed.
 */
#include "db/journal/sending_claims.h"

#include "db/odbc/database_error.h"
#include "db/query/database_time.h"
#include "db/query/statement_runner.h"

namespace vardbro {

namespace {

// SQLSTATE class 23: the key is taken.
bool IsTaken(const DatabaseError& error) { return error.SqlState().starts_with("23"); }

}  // namespace

bool ClaimForSending(DataModule& dm, const SendingRow& row, std::string_view owner) {
  const TimePoint now = dm.ModuleClock().Now();
  // The cutoff is now minus 15 minutes, cut to whole seconds. For example, a claim taken at 10:00
  // is deleted by a run at 10:16.
  const auto stale = std::chrono::time_point_cast<std::chrono::seconds>(now - kStaleSendingClaim);
  RunStatement(dm.database3, "DELETE FROM FKSANDNING WHERE TABELL = ? AND TERAPIPLANNR = ? AND LOPNR = ? AND TAGEN < ?",
               {BoundValue::Text(row.table), BoundValue::Integer(row.terapiplannr), BoundValue::Integer(row.lopnr),
                BoundValue::Moment(DateTimeValue{ToLocal(stale), 0})});
  try {
    // The owner text is cut to its first 100 characters.
    RunStatement(dm.database3,
                 "INSERT INTO FKSANDNING (TABELL, TERAPIPLANNR, LOPNR, AGARE, TAGEN) VALUES (?, ?, ?, ?, ?)",
                 {BoundValue::Text(row.table), BoundValue::Integer(row.terapiplannr), BoundValue::Integer(row.lopnr),
                  BoundValue::Text(owner.substr(0, 100)), BoundValue::Moment(DatabaseNow(dm.ModuleClock()))});
  } catch (const DatabaseError& error) {
    // Only a taken key means another run holds the row; every other failure goes to the caller.
    if (IsTaken(error)) return false;
    throw;
  }
  return true;
}

void ReleaseSending(DataModule& dm, const SendingRow& row) {
  RunStatement(dm.database3, "DELETE FROM FKSANDNING WHERE TABELL = ? AND TERAPIPLANNR = ? AND LOPNR = ?",
               {BoundValue::Text(row.table), BoundValue::Integer(row.terapiplannr), BoundValue::Integer(row.lopnr)});
}

SendingClaim::~SendingClaim() {
  // A claim that failed is not deleted, so another run's claim on the row stays.
  if (!held_) return;
  try {
    ReleaseSending(dm_, row_);
  } catch (const std::exception&) {
    // A claim that cannot be given back expires; the row waits until then.
  }
}

}  // namespace vardbro
