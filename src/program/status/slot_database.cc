/*
 * Reads one organisation's clinics and its kept, unapplied answers from a practice database into a
 * DatabaseStatus. ReadSlotDatabase opens and verifies a connection from the pool, then runs
 * ReadClinics and after it ReadKeptAnswers on that connection. Both helpers read every row and
 * keep only those whose organisation number matches once cleaned, and both look columns up by
 * name. Any failure ends up as a masked message in the status's error. An opening failure leaves
 * reachable false. A read failure comes after reachable is set, so whatever rows were already
 * added stay in the lists.
 */
#include "program/status/slot_database.h"

#include "db/odbc/connection.h"
#include "db/query/statement_runner.h"
#include "util/clean_id.h"
#include "util/date_time_text.h"
#include "util/password_mask.h"
#include "util/text.h"

namespace vardbro {

namespace {

// Rows keep the organisation number as each program wrote it ("556677-8899"
// or "5566778899"), so numbers are compared cleaned.
bool SameOrganisation(const FieldValue& stored, const std::string& orgnr) {
  return CleanId(stored.AsString()) == CleanId(orgnr);
}

// Finds the column by name, ignoring case, and returns the row's value at that index. A missing
// column throws, and ReadSlotDatabase turns that into the status's error.
const FieldValue& Field(const StatementResult& result, const ResultRow& row, std::string_view name) {
  for (size_t i = 0; i < result.columns.size(); ++i) {
    if (IEquals(result.columns[i].name, name)) return row.at(i);
  }
  throw std::runtime_error("the result has no column " + std::string(name));
}

void ReadClinics(Connection& connection, const std::string& orgnr, DatabaseStatus& status) {
  const StatementResult result =
      RunStatement(connection, "SELECT KLINIKNR, KLINIK, ORGNR, LEVNR1 FROM TRKLINIK ORDER BY KLINIKNR", {});
  for (const ResultRow& row : result.rows) {
    if (!SameOrganisation(Field(result, row, "ORGNR"), orgnr)) continue;
    status.clinics.push_back(ClinicStatus{Field(result, row, "KLINIKNR").AsInteger(),
                                          Field(result, row, "KLINIK").AsString(),
                                          Field(result, row, "LEVNR1").AsString()});
  }
}

void ReadKeptAnswers(Connection& connection, const std::string& orgnr, DatabaseStatus& status) {
  const StatementResult result = RunStatement(connection,
                                              "SELECT SVARNR, MOTTAGEN, ORGNR, KLINIKID, SVARSTYP, STATUS, FORSOK, "
                                              "MEDDELANDE FROM FKSVAR WHERE STATUS IN ('P', 'F', 'U') "
                                              "ORDER BY SVARNR DESC",
                                              {});
  for (const ResultRow& row : result.rows) {
    if (!SameOrganisation(Field(result, row, "ORGNR"), orgnr)) continue;
    const std::string state = Field(result, row, "STATUS").AsString();
    // An empty STATUS is taken as 'P'. Every letter other than 'P' is counted as failed.
    const char letter = state.empty() ? 'P' : state[0];
    (letter == 'P' ? status.pending : status.failed) += 1;
    // The pending and failed counts keep growing past the cap, and only the listed rows stop at
    // kMaxKeptAnswersShown. Rows come highest SVARNR first, so the list holds the highest answer
    // numbers.
    if (status.keptAnswers.size() >= DatabaseStatus::kMaxKeptAnswersShown) continue;
    const FieldValue& received = Field(result, row, "MOTTAGEN");
    status.keptAnswers.push_back(KeptAnswerStatus{
        Field(result, row, "SVARNR").AsInteger(), received.IsNull() ? "" : FormatDateTime(received.AsDateTime()),
        Field(result, row, "KLINIKID").AsString(), Field(result, row, "SVARSTYP").AsString(), letter,
        Field(result, row, "FORSOK").IsNull() ? 0 : Field(result, row, "FORSOK").AsInteger(),
        Field(result, row, "MEDDELANDE").AsString()});
  }
}

}  // namespace

DatabaseStatus ReadSlotDatabase(ConnectionPool& pool, const std::string& odbcConnectionString,
                                const std::string& orgnr) {
  DatabaseStatus status;
  Connection connection(pool);
  try {
    connection.Open(odbcConnectionString);
    connection.Verify();
  } catch (const std::exception& error) {
    // The driver's message may quote the connection string, password and all.
    status.error = MaskPasswords(error.what());
    return status;
  }
  // Set only after Open and Verify both succeed. An error alongside reachable true therefore means
  // a read failed, not the connection.
  status.reachable = true;
  try {
    ReadClinics(connection, orgnr, status);
    ReadKeptAnswers(connection, orgnr, status);
  } catch (const std::exception& error) {
    // The server answers, but a table cannot be read (a database not yet
    // brought up to date by the program, a server that went away meanwhile).
    status.error = MaskPasswords(error.what());
    // Only a DatabaseError is passed to the connection's NoteFailure; any other exception only
    // sets the message.
    if (const auto* database = dynamic_cast<const DatabaseError*>(&error)) connection.NoteFailure(*database);
  }
  return status;
}

}  // namespace vardbro
