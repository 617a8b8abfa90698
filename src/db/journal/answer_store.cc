/*
 * Keeps each answer part that FK delivered as a row in FKSVAR and moves it from pending to a
 * settled or failed state. StoreDeliveredAnswer draws a number from the counter and commits the
 * row in its own unit on database3. PendingAnswers lists the rows still pending, read on
 * database1. SettleAnswer changes a pending row inside the caller's open database2 transaction.
 * CountFailedAttempt counts a failure in its own database3 unit and moves the row to 'F' once the
 * limit is reached. Every update matches STATUS 'P' in its WHERE clause, so a row that is no
 * longer pending is left as it is.
 */
#include "db/journal/answer_store.h"

#include <optional>

#include "db/journal/counters.h"
#include "db/odbc/database_error.h"
#include "db/odbc/transaction.h"
#include "db/query/database_time.h"
#include "util/text.h"

namespace vardbro {

namespace {

// The widths of FKSVAR's descriptive columns.
constexpr size_t kOrgnrColumn = 20;
constexpr size_t kClinicIdColumn = 20;
// These widths are counted in UTF-16 units by CutToUtf16Units. An 80-character request-id is
// stored as its first 50 units, which the tests read back as length 50.
constexpr size_t kRequestIdColumn = 50;
constexpr size_t kSlotNameColumn = 60;

// The store's own units on database3 must end with the call: inside one the
// caller left open there the counter would refuse to draw, and the stored
// answer would stay uncommitted.
void RequireNoOpenTransaction(DataModule& dm, const char* operation) {
  // Both StoreDeliveredAnswer and CountFailedAttempt call this before they begin their own
  // Transaction on database3, so a caller's open unit there is refused rather than joined.
  if (dm.database3.InTransaction()) {
    throw std::logic_error(std::string(operation) + " needs Database3 without an open transaction");
  }
}

}  // namespace

// The enum's underlying char becomes the column text, so Pending gives "P" and FailedTooOften
// gives "F".
std::string AnswerStateLetter(AnswerState state) { return std::string(1, static_cast<char>(state)); }

// Keeps the number so a caller can tell which answer lost the race. The message contains it as
// well, which the tests check.
AnswerAlreadySettled::AnswerAlreadySettled(int32_t svarnr)
    : std::runtime_error("the delivered answer " + std::to_string(svarnr) + " is settled already"), svarnr_(svarnr) {}

int32_t StoreDeliveredAnswer(DataModule& dm, const DeliveredAnswerRecord& record) {
  // This is checked before the counter is touched, so a refused state draws no number.
  if (record.state != AnswerState::Pending && record.state != AnswerState::Unreadable) {
    throw std::invalid_argument("a delivered answer is stored pending or unreadable, not as " +
                                AnswerStateLetter(record.state));
  }
  RequireNoOpenTransaction(dm, "StoreDeliveredAnswer");
  // The number is drawn before the insert's transaction begins. With FIELDCOUNTERS at 40 for
  // (FKSVAR, SVARNR), the first answer gets 41 and the next gets 42. If the insert then fails, the
  // drawn number stays used.
  const int32_t svarnr = DrawCounterOnDatabase3(dm, "FKSVAR", "SVARNR");
  // The counter result is only trusted when it is 1 or more. Anything lower is raised as a
  // database error, so nothing is inserted under it.
  if (svarnr < 1) throw DatabaseError("HY000", "no answer number could be drawn from FIELDCOUNTERS (FKSVAR, SVARNR)");

  Transaction transaction(dm.database3);
  SqlQuery insert(
      dm.database3,
      {"INSERT INTO FKSVAR (SVARNR, MOTTAGEN, ORGNR, KLINIKID, REQUESTID, SVARSTYP, STATUS, FORSOK,",
       "MEDDELANDE, SVAR)",
       "VALUES (:SVARNR, :MOTTAGEN, :ORGNR, :KLINIKID, :REQUESTID, :SVARSTYP, :STATUS, 0, :MEDDELANDE,", ":SVAR)"});
  insert.ParamByName("SVARNR").SetAsInteger(svarnr);
  // MOTTAGEN comes from the module's clock, not the server's. FORSOK starts at the literal 0 in
  // the statement.
  insert.ParamByName("MOTTAGEN").SetAsDateTime(DatabaseNow(dm.ModuleClock()));
  insert.ParamByName("ORGNR").SetAsString(CutToUtf16Units(record.orgnr, kOrgnrColumn));
  insert.ParamByName("KLINIKID").SetAsString(CutToUtf16Units(record.clinicId, kClinicIdColumn));
  insert.ParamByName("REQUESTID").SetAsString(CutToUtf16Units(record.requestId, kRequestIdColumn));
  insert.ParamByName("SVARSTYP").SetAsString(CutToUtf16Units(record.slotName, kSlotNameColumn));
  insert.ParamByName("STATUS").SetAsString(AnswerStateLetter(record.state));
  QueryParameter& message = insert.ParamByName("MEDDELANDE");
  // The type is set before the value is chosen, so that a cleared parameter still binds as text.
  // An empty message is stored as NULL, not as an empty string.
  message.SetDataType(ParamType::Text);
  if (record.message.empty()) {
    message.Clear();
  } else {
    message.SetAsString(CutToUtf16Units(record.message, kAnswerMessageColumn));
  }
  // SVAR is the only text column that is not cut, because IsAnswerKept compares it whole.
  insert.ParamByName("SVAR").SetAsString(record.text);
  insert.ExecSQL();
  // The row is committed before the number is returned, so processing never starts on an
  // uncommitted answer.
  transaction.Commit();
  return svarnr;
}

bool IsAnswerKept(DataModule& dm, const DeliveredAnswerRecord& record) {
  // The text is compared here, not in SQL: a text column cannot be compared
  // with = on every server.
  SqlQuery query(dm.database3, {"SELECT SVAR FROM FKSVAR WHERE REQUESTID = :REQUESTID AND SVARSTYP = :SVARSTYP"});
  // The request-id and kind are cut exactly as StoreDeliveredAnswer cut them; otherwise an
  // over-long request-id would never match its stored prefix.
  query.ParamByName("REQUESTID").SetAsString(CutToUtf16Units(record.requestId, kRequestIdColumn));
  query.ParamByName("SVARSTYP").SetAsString(CutToUtf16Units(record.slotName, kSlotNameColumn));
  for (query.Open(); !query.Eof(); query.Next()) {
    // Several rows can share a request-id and kind, so each row's text is compared in turn, and
    // the first equal text ends the search.
    if (query.FieldByName("SVAR").AsString() == record.text) return true;
  }
  return false;
}

void SettleAnswer(DataModule& dm, int32_t svarnr, AnswerState state) {
  if (state == AnswerState::Pending) throw std::logic_error("a delivered answer cannot be settled as pending");
  // Settled in the write-back's own transaction, or the two could part.
  if (!dm.database2.InTransaction()) {
    throw std::logic_error("SettleAnswer needs the write-back's transaction open on Database2");
  }
  SqlQuery update(dm.database2,
                  {"UPDATE FKSVAR SET STATUS = :STATUS, KLAR = :KLAR", "WHERE SVARNR = :SVARNR AND STATUS = :PENDING"});
  update.ParamByName("STATUS").SetAsString(AnswerStateLetter(state));
  update.ParamByName("KLAR").SetAsDateTime(DatabaseNow(dm.ModuleClock()));
  update.ParamByName("SVARNR").SetAsInteger(svarnr);
  update.ParamByName("PENDING").SetAsString(AnswerStateLetter(AnswerState::Pending));
  // A concurrent settler holds the row until its commit; this update then
  // finds it no longer pending.
  if (update.ExecSQL() == 0) throw AnswerAlreadySettled(svarnr);
}

std::vector<PendingAnswer> PendingAnswers(DataModule& dm) {
  // Rows come back in ascending SVARNR. 'U', 'A', 'C' and 'F' rows are never listed.
  SqlQuery query(dm.database1, {"SELECT SVARNR, REQUESTID, SVARSTYP, SVAR, FORSOK FROM FKSVAR",
                                "WHERE STATUS = :PENDING ORDER BY SVARNR"});
  query.ParamByName("PENDING").SetAsString(AnswerStateLetter(AnswerState::Pending));
  std::vector<PendingAnswer> answers;
  for (query.Open(); !query.Eof(); query.Next()) {
    answers.push_back(PendingAnswer{static_cast<int32_t>(query.FieldByName("SVARNR").AsInteger()),
                                    query.FieldByName("REQUESTID").AsString(), query.FieldByName("SVARSTYP").AsString(),
                                    query.FieldByName("SVAR").AsString(),
                                    static_cast<int32_t>(query.FieldByName("FORSOK").AsInteger())});
  }
  return answers;
}

int32_t CountFailedAttempt(DataModule& dm, int32_t svarnr, std::string_view message, int32_t limit) {
  // A limit of 1 turns the first failure straight into 'F'. Below 1 is refused before any
  // transaction begins.
  if (limit < 1) throw std::invalid_argument("the limit of failed attempts must be at least 1");
  RequireNoOpenTransaction(dm, "CountFailedAttempt");
  Transaction transaction(dm.database3);
  SqlQuery update(dm.database3, {"UPDATE FKSVAR SET FORSOK = FORSOK + 1, MEDDELANDE = :MEDDELANDE,",
                                 "STATUS = CASE WHEN FORSOK + 1 >= :LIMIT THEN :FAILED ELSE STATUS END",
                                 "WHERE SVARNR = :SVARNR AND STATUS = :PENDING"});
  update.ParamByName("MEDDELANDE").SetAsString(CutToUtf16Units(std::string(message), kAnswerMessageColumn));
  update.ParamByName("LIMIT").SetAsInteger(limit);
  update.ParamByName("FAILED").SetAsString(AnswerStateLetter(AnswerState::FailedTooOften));
  update.ParamByName("SVARNR").SetAsInteger(svarnr);
  update.ParamByName("PENDING").SetAsString(AnswerStateLetter(AnswerState::Pending));
  update.ExecSQL();

  // The count is read back inside the same unit, so it sees this update. It also returns the
  // unchanged FORSOK of a row that is no longer pending, for example 0 for an applied answer.
  SqlQuery count(dm.database3, {"SELECT FORSOK FROM FKSVAR WHERE SVARNR = :SVARNR"});
  count.ParamByName("SVARNR").SetAsInteger(svarnr);
  count.Open();
  // A missing row throws before Commit. The update matched nothing, so no change is lost.
  if (count.IsEmpty()) throw std::invalid_argument("there is no delivered answer " + std::to_string(svarnr));
  const auto attempts = static_cast<int32_t>(count.FieldByName("FORSOK").AsInteger());
  count.Close();
  transaction.Commit();
  return attempts;
}

}  // namespace vardbro
