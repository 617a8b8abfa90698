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

void OpenByNumber(SqlQuery& query, int32_t number) {
  query.Close();
  query.ParamByName("FKLOPNR").SetAsInteger(number);
  query.Open();
}

void SetTextWhenGiven(SqlQuery& query, std::string_view field, std::string_view value) {
  if (!value.empty()) query.FieldByName(field).SetAsString(std::string(value));
}

constexpr OwnUnit kNewJournalRow{"the new journal row"};
constexpr OwnUnit kFailureRecord{"the journal's failure record"};
constexpr OwnUnit kMessageStatus{"the journal's message status"};

}  // namespace

int32_t FK_GetNewLopNr(DataModule& dm, std::string_view sRequestId, std::string_view sMessage, bool bUseQuickRequest,
                       int32_t iKlinikNr) {
  const int32_t number = increaseCounterFieldDB2(dm, "FK", "LOPNR");
  if (number < 1) throw DatabaseError("HY000", "no journal number could be drawn from FIELDCOUNTERS (FK, LOPNR)");
  Transaction row(dm.Database2, kNewJournalRow);
  FK_Insert_DB2(dm, number, sRequestId, sMessage, bUseQuickRequest, iKlinikNr);
  row.Commit();
  return number;
}

std::optional<std::string> FK_RequestIdOf(DataModule& dm, int32_t iFKLopNr) {
  SqlQuery& query = dm.journal.ADOQFKDB2;
  OpenByNumber(query, iFKLopNr);
  std::optional<std::string> requestId;
  if (!query.IsEmpty()) requestId = query.FieldByName("REQUESTID").AsString();
  query.Close();
  return requestId;
}

void ClearJournalMessageStatus(DataModule& dm, int32_t journal) {
  Transaction transaction(dm.Database2);
  SqlQuery& journalRow = dm.journal.ADOQFKDB2;
  // Closed before the transaction ends, however it ends.
  const ScopeExit closed([&journalRow] { journalRow.Close(); });
  OpenByNumber(journalRow, journal);
  if (journalRow.RecordCount() == 1) {
    journalRow.Edit();
    journalRow.FieldByName("MESSAGESTATUS").SetAsString("");
    journalRow.Post();
  }
  journalRow.Close();
  transaction.Commit();
}

void FK_Insert_DB2(DataModule& dm, int32_t iFKLopNr, std::string_view sRequestId, std::string_view sMessage,
                   bool bUseQuickRequest, int32_t iKlinikNr) {
  SqlQuery& query = dm.journal.ADOQFKDB2;
  OpenByNumber(query, iFKLopNr);
  query.Insert();
  query.FieldByName("FKLOPNR").SetAsInteger(iFKLopNr);
  query.FieldByName("REQUESTID").SetAsString(std::string(sRequestId));
  SetTextWhenGiven(query, "FKMESSAGE", sMessage);
  query.FieldByName("TID").SetAsDateTime(DatabaseNow(dm.clock()));
  if (bUseQuickRequest) {
    query.FieldByName("KLINIKNR").SetAsInteger(iKlinikNr);
    query.FieldByName("QUICKREQUESTCOUNT").SetAsInteger(0);
  }
  query.Post();
}

void FK_Update_DB2(DataModule& dm, int32_t iFKLopNr, std::string_view sMessage, std::string_view sStatus,
                   int32_t iPatientNr, std::string_view sTerapi) {
  SqlQuery& query = dm.journal.ADOQFKDB2;
  OpenByNumber(query, iFKLopNr);
  if (query.RecordCount() != 1) return;
  ArchiveFKMessage(dm, dm.Database2, iFKLopNr, kArchivedAfterSend);
  query.Edit();
  query.FieldByName("FKMESSAGE").SetAsString(std::string(sMessage));
  SetTextWhenGiven(query, "MESSAGESTATUS", sStatus);
  if (iPatientNr != 0) query.FieldByName("PATIENTNR").SetAsInteger(iPatientNr);
  SetTextWhenGiven(query, "TERAPIER", sTerapi);
  query.Post();
}

void FK_Write_DB3(DataModule& dm, int32_t& iFKLopNr, std::string_view sRequestId, std::string_view sStatus,
                  std::string_view sMessage) {
  SqlQuery& query = dm.journal.ADOQFKDB3;
  try {
    std::optional<Transaction> record;
    record.emplace(dm.Database3, kFailureRecord);
    OpenByNumber(query, iFKLopNr);
    if (query.RecordCount() == 1) {
      ArchiveFKMessage(dm, dm.Database3, iFKLopNr, kArchivedAfterSend);
      query.Edit();
    } else {
      query.Insert();
      // The number is drawn in the counter's own unit on this connection;
      // the record has written nothing yet.
      record.reset();
      iFKLopNr = increaseCounterFieldDB3(dm, "FK", "LOPNR");
      if (iFKLopNr < 1) throw DatabaseError("HY000", "no journal number could be drawn from FIELDCOUNTERS (FK, LOPNR)");
      record.emplace(dm.Database3, kFailureRecord);
      query.FieldByName("FKLOPNR").SetAsInteger(iFKLopNr);
    }
    query.FieldByName("MESSAGESTATUS").SetAsString(std::string(sStatus));
    query.FieldByName("REQUESTID").SetAsString(std::string(sRequestId));
    SetTextWhenGiven(query, "FKMESSAGE", sMessage);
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

void FK_Update_MessageStatus(DataModule& dm, std::string_view sError, std::string_view sRequestId) {
  SqlQuery& query = dm.journal.qryFK_Update_MessageStatus;
  Transaction status(dm.Database3, kMessageStatus);
  query.ParamByName("ERROR").SetAsString(std::string(sError));
  query.ParamByName("requestid").SetAsString(std::string(sRequestId));
  query.ExecSQL();
  status.Commit();
}

int32_t FK_Update_AfterAnswerFK_Open(DataModule& dm, std::string_view sRequestId) {
  SqlQuery& query = dm.journal.qryUpdateFKAfterAnswerFK;
  query.Close();
  query.ParamByName("requestid").SetAsString(std::string(sRequestId));
  query.Open();
  return query.IsEmpty() ? 0 : static_cast<int32_t>(query.FieldByName("FKLOPNR").AsInteger());
}

void FK_Update_AfterAnswerFK_PostAndClose(DataModule& dm, std::string_view sFKMessage,
                                          std::string_view sMessageStatus) {
  SqlQuery& query = dm.journal.qryUpdateFKAfterAnswerFK;
  ArchiveFKMessage(dm, query.GetConnection(), static_cast<int32_t>(query.FieldByName("FKLOPNR").AsInteger()),
                   kArchivedByAnswer);
  query.Edit();
  query.FieldByName("FKMESSAGE").SetAsString(std::string(sFKMessage));
  SetTextWhenGiven(query, "MESSAGESTATUS", sMessageStatus);
  query.Post();
  query.Close();
}

void ArchiveFKMessage(DataModule& dm, Connection& connection, int32_t fklopnr, int riktning) {
  for (SqlQuery* query : {&dm.journal.QFKRAD, &dm.journal.QGETMAXVALUE, &dm.journal.QFKMESSAGES})
    query->SetConnection(connection);
  dm.journal.QFKRAD.ParamByName("fklopnr").SetAsInteger(fklopnr);
  dm.journal.QFKRAD.Open();
  if (dm.journal.QFKRAD.IsEmpty()) {
    dm.journal.QFKRAD.Close();
    return;
  }
  dm.journal.QGETMAXVALUE.SetSQL(
      {"SELECT MAX(LOPNR) AS MAXLOPNR FROM FKMESSAGES WHERE FKLOPNR = " + std::to_string(fklopnr)});
  dm.journal.QGETMAXVALUE.Open();
  const int64_t highest = dm.journal.QGETMAXVALUE.FieldByName("MAXLOPNR").AsInteger();
  dm.journal.QGETMAXVALUE.Close();

  dm.journal.QFKMESSAGES.Open();
  dm.journal.QFKMESSAGES.Insert();
  dm.journal.QFKMESSAGES.FieldByName("FKLOPNR").SetAsInteger(fklopnr);
  dm.journal.QFKMESSAGES.FieldByName("MEDDELANDE").SetValue(dm.journal.QFKRAD.FieldByName("FKMESSAGE").Value());
  dm.journal.QFKMESSAGES.FieldByName("DATUM").SetValue(dm.journal.QFKRAD.FieldByName("TID").Value());
  dm.journal.QFKMESSAGES.FieldByName("REQUESTID").SetValue(dm.journal.QFKRAD.FieldByName("REQUESTID").Value());
  dm.journal.QFKMESSAGES.FieldByName("RIKTNING").SetAsInteger(riktning);
  dm.journal.QFKMESSAGES.FieldByName("LOPNR").SetAsInteger(highest + 1);
  dm.journal.QFKMESSAGES.Post();
  dm.journal.QFKMESSAGES.Close();
  dm.journal.QFKRAD.Close();
}

}  // namespace vardbro
