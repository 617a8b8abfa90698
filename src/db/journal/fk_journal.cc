/*
 * Keeps the FK journal, one FK row per FKLOPNR, on database2 and database3: it draws a number and
 * inserts a row, rewrites a row after a send or when an answer arrives, records a failed send on
 * database3, and sets a message status by request-id. The functions share the module's journal
 * queries. OpenJournalRowOfAnswer leaves its query standing on the row, so WriteAnswerToJournalRow
 * must follow it. Before a row's FKMESSAGE is overwritten, ArchiveJournalMessage copies the
 * current message, time and request-id into FKMESSAGES under the next LOPNR of that journal
 * number.
 */
#include "db/journal/fk_journal.h"

#include <exception>
#include <optional>

#include "db/journal/counters.h"
#include "db/odbc/database_error.h"
#include "db/odbc/transaction.h"
#include "db/query/database_time.h"
#include "util/scope_exit.h"

namespace vardbro {

namespace {

// Closing first makes the new FKLOPNR take effect when the query reopens; the query's SQL must
// already declare that parameter.
void OpenByNumber(SqlQuery& query, int32_t number) {
  query.Close();
  query.ParamByName("FKLOPNR").SetAsInteger(number);
  query.Open();
}

// An empty value leaves the field as it was: the old value on an edit, the insert's default on a
// new row.
void SetTextWhenGiven(SqlQuery& query, std::string_view field, std::string_view value) {
  if (!value.empty()) query.FieldByName(field).SetAsString(std::string(value));
}

constexpr OwnUnit kNewJournalRow{"the new journal row"};
constexpr OwnUnit kFailureRecord{"the journal's failure record"};
constexpr OwnUnit kMessageStatus{"the journal's message status"};

}  // namespace

int32_t DrawJournalRow(DataModule& dm, std::string_view requestId, std::string_view message, bool quickRequest,
                       int32_t clinicNumber) {
  // The number is drawn before the row's unit opens, because drawing needs a connection outside
  // any other unit. If the insert later fails, the number stays drawn and is skipped.
  const int32_t number = DrawCounterOnDatabase2(dm, "FK", "LOPNR");
  // The draw reports failure as -1 after its three attempts, and that becomes an error here.
  if (number < 1) throw DatabaseError("HY000", "no journal number could be drawn from FIELDCOUNTERS (FK, LOPNR)");
  Transaction row(dm.database2, kNewJournalRow);
  InsertJournalRow(dm, number, requestId, message, quickRequest, clinicNumber);
  row.Commit();
  return number;
}

std::optional<std::string> RequestIdOfJournalRow(DataModule& dm, int32_t journalRow) {
  SqlQuery& query = dm.journal.journalRowOnDatabase2;
  OpenByNumber(query, journalRow);
  std::optional<std::string> requestId;
  // No row gives std::nullopt, which differs from a stored empty request-id.
  if (!query.IsEmpty()) requestId = query.FieldByName("REQUESTID").AsString();
  query.Close();
  return requestId;
}

void ClearJournalMessageStatus(DataModule& dm, int32_t journal) {
  Transaction transaction(dm.database2);
  SqlQuery& journalRow = dm.journal.journalRowOnDatabase2;
  // Closed before the transaction ends, however it ends.
  const ScopeExit closed([&journalRow] { journalRow.Close(); });
  OpenByNumber(journalRow, journal);
  // The row is edited only when exactly one matches; otherwise the transaction commits with
  // nothing changed.
  if (journalRow.RecordCount() == 1) {
    journalRow.Edit();
    journalRow.FieldByName("MESSAGESTATUS").SetAsString("");
    journalRow.Post();
  }
  // Closed explicitly before the commit on the normal path; the ScopeExit covers an exception.
  journalRow.Close();
  transaction.Commit();
}

void InsertJournalRow(DataModule& dm, int32_t journalRow, std::string_view requestId, std::string_view message,
                      bool quickRequest, int32_t clinicNumber) {
  SqlQuery& query = dm.journal.journalRowOnDatabase2;
  // Opening on the number first leaves the query on the right parameter before the new row is
  // appended.
  OpenByNumber(query, journalRow);
  query.Insert();
  query.FieldByName("FKLOPNR").SetAsInteger(journalRow);
  query.FieldByName("REQUESTID").SetAsString(std::string(requestId));
  SetTextWhenGiven(query, "FKMESSAGE", message);
  query.FieldByName("TID").SetAsDateTime(DatabaseNow(dm.ModuleClock()));
  // KLINIKNR and a QUICKREQUESTCOUNT of 0 are set only for quick requests; otherwise clinicNumber
  // is ignored.
  if (quickRequest) {
    query.FieldByName("KLINIKNR").SetAsInteger(clinicNumber);
    query.FieldByName("QUICKREQUESTCOUNT").SetAsInteger(0);
  }
  query.Post();
}

void UpdateJournalRowAfterSend(DataModule& dm, int32_t journalRow, std::string_view message, std::string_view status,
                               int32_t patientNumber, std::string_view therapies) {
  SqlQuery& query = dm.journal.journalRowOnDatabase2;
  OpenByNumber(query, journalRow);
  // A missing or ambiguous row makes the call a no-op, with nothing archived.
  if (query.RecordCount() != 1) return;
  // Archived before the edit, so the message about to be replaced is kept.
  ArchiveJournalMessage(dm, dm.database2, journalRow, kArchivedAfterSend);
  query.Edit();
  // FKMESSAGE is always overwritten, even with empty text, while status, patient 0 and therapies
  // keep the old values when not given.
  query.FieldByName("FKMESSAGE").SetAsString(std::string(message));
  SetTextWhenGiven(query, "MESSAGESTATUS", status);
  if (patientNumber != 0) query.FieldByName("PATIENTNR").SetAsInteger(patientNumber);
  SetTextWhenGiven(query, "TERAPIER", therapies);
  query.Post();
}

// journalRow is in/out: when no row exists, it receives the newly drawn number.
void RecordJournalFailure(DataModule& dm, int32_t& journalRow, std::string_view requestId, std::string_view status,
                          std::string_view message) {
  SqlQuery& query = dm.journal.journalRowOnDatabase3;
  try {
    // Held in an optional so the unit can be closed around the counter draw and opened again.
    std::optional<Transaction> record;
    record.emplace(dm.database3, kFailureRecord);
    OpenByNumber(query, journalRow);
    if (query.RecordCount() == 1) {
      ArchiveJournalMessage(dm, dm.database3, journalRow, kArchivedAfterSend);
      query.Edit();
    } else {
      query.Insert();
      // The number is drawn in the counter's own unit on this connection;
      // the record has written nothing yet.
      record.reset();
      journalRow = DrawCounterOnDatabase3(dm, "FK", "LOPNR");
      if (journalRow < 1)
        throw DatabaseError("HY000", "no journal number could be drawn from FIELDCOUNTERS (FK, LOPNR)");
      // Reopened after the draw so that the row's insert and its commit stay in the record's own
      // unit.
      record.emplace(dm.database3, kFailureRecord);
      query.FieldByName("FKLOPNR").SetAsInteger(journalRow);
    }
    query.FieldByName("MESSAGESTATUS").SetAsString(std::string(status));
    query.FieldByName("REQUESTID").SetAsString(std::string(requestId));
    SetTextWhenGiven(query, "FKMESSAGE", message);
    query.Post();
    record->Commit();
  } catch (const std::exception& error) {
    // The record's unit is rolled back already: nothing of the row stayed.
    query.Cancel();
    // The journal is the only record of a failed send; losing it silently
    // would hide the failure.
    dm.LogError(std::string("Error in FK_Write_DB3: ") + error.what(), "GeneralError_");
  }
}

// The statement's SQL is set elsewhere and must declare the ERROR and requestid parameters; it
// runs in its own unit on database3.
void SetJournalMessageStatus(DataModule& dm, std::string_view error, std::string_view requestId) {
  SqlQuery& query = dm.journal.setMessageStatus;
  Transaction status(dm.database3, kMessageStatus);
  query.ParamByName("ERROR").SetAsString(std::string(error));
  query.ParamByName("requestid").SetAsString(std::string(requestId));
  query.ExecSQL();
  status.Commit();
}

int32_t OpenJournalRowOfAnswer(DataModule& dm, std::string_view requestId) {
  SqlQuery& query = dm.journal.journalRowByRequestId;
  query.Close();
  query.ParamByName("requestid").SetAsString(std::string(requestId));
  query.Open();
  // 0 stands for no row. Otherwise the query stays open on that row for WriteAnswerToJournalRow.
  return query.IsEmpty() ? 0 : static_cast<int32_t>(query.FieldByName("FKLOPNR").AsInteger());
}

void WriteAnswerToJournalRow(DataModule& dm, std::string_view fkMessage, std::string_view messageStatus) {
  SqlQuery& query = dm.journal.journalRowByRequestId;
  // Archived on the query's own connection, in whatever unit the caller has open there.
  ArchiveJournalMessage(dm, query.GetConnection(), static_cast<int32_t>(query.FieldByName("FKLOPNR").AsInteger()),
                        kArchivedByAnswer);
  query.Edit();
  query.FieldByName("FKMESSAGE").SetAsString(std::string(fkMessage));
  SetTextWhenGiven(query, "MESSAGESTATUS", messageStatus);
  query.Post();
  query.Close();
}

// The three archive queries are pointed at the given connection, so one archive routine serves
// database2 and database3 alike.
void ArchiveJournalMessage(DataModule& dm, Connection& connection, int32_t fklopnr, int riktning) {
  for (SqlQuery* query :
       {&dm.journal.journalRowToArchive, &dm.journal.highestArchiveNumber, &dm.journal.messageArchive})
    query->SetConnection(connection);
  dm.journal.journalRowToArchive.ParamByName("fklopnr").SetAsInteger(fklopnr);
  dm.journal.journalRowToArchive.Open();
  // A journal number without a row has nothing to archive.
  if (dm.journal.journalRowToArchive.IsEmpty()) {
    dm.journal.journalRowToArchive.Close();
    return;
  }
  dm.journal.highestArchiveNumber.SetSQL(
      {"SELECT MAX(LOPNR) AS MAXLOPNR FROM FKMESSAGES WHERE FKLOPNR = " + std::to_string(fklopnr)});
  dm.journal.highestArchiveNumber.Open();
  const int64_t highest = dm.journal.highestArchiveNumber.FieldByName("MAXLOPNR").AsInteger();
  dm.journal.highestArchiveNumber.Close();

  dm.journal.messageArchive.Open();
  dm.journal.messageArchive.Insert();
  dm.journal.messageArchive.FieldByName("FKLOPNR").SetAsInteger(fklopnr);
  dm.journal.messageArchive.FieldByName("MEDDELANDE")
      .SetValue(dm.journal.journalRowToArchive.FieldByName("FKMESSAGE").Value());
  dm.journal.messageArchive.FieldByName("DATUM").SetValue(dm.journal.journalRowToArchive.FieldByName("TID").Value());
  dm.journal.messageArchive.FieldByName("REQUESTID")
      .SetValue(dm.journal.journalRowToArchive.FieldByName("REQUESTID").Value());
  dm.journal.messageArchive.FieldByName("RIKTNING").SetAsInteger(riktning);
  // Continues the journal number's own sequence: with archives 1 and 2 present, the new one is 3.
  dm.journal.messageArchive.FieldByName("LOPNR").SetAsInteger(highest + 1);
  dm.journal.messageArchive.Post();
  dm.journal.messageArchive.Close();
  dm.journal.journalRowToArchive.Close();
}

}  // namespace vardbro
