/*
 * Records the sending of pre-assessment forms (PATFHP) and special-dental-care applications
 * (PATFHPSTB), and FK's answers to them. Some steps fill shared prepared queries from
 * writeBack.queries by parameter name. Others build UPDATE text and run it on database2 through
 * RunStatement with positional values. The conditional updates only touch rows still sent and
 * unanswered, and report through rowsAffected whether any row changed, so a caller gets false when
 * an answer arrived meanwhile. Moments come from DatabaseNow on the services' clock.
 */
#include "db/writeback/pre_assessment_writes.h"

#include <string>
#include <vector>

#include "db/query/database_time.h"
#include "db/query/statement_runner.h"
#include "db/writeback/required_row.h"

namespace vardbro {

// Which rows are marked is decided by the statement held in the prepared query; this only binds
// the journal row, the moment and the plan.
void MarkFormsSent(const WriteBackServices& writeBack, int32_t planNumber, int32_t journalRow) {
  SqlQuery& query = writeBack.queries.markFormsSent;
  query.ParamByName("fklopnr").SetAsInteger(journalRow);
  query.ParamByName("datum").SetAsDateTime(DatabaseNow(writeBack.clock));
  query.ParamByName("terapiplannr").SetAsInteger(planNumber);
  query.ExecSQL();
}

namespace {

// The set text goes before the WHERE, so its placeholders come first in values, and the plan and
// journal row are appended after them; CloseRefusedForms, for example, passes [now] and the
// statement binds [now, plan, journalRow].
bool UpdateUnansweredForms(const WriteBackServices& writeBack, const std::string& set, std::vector<BoundValue> values,
                           int32_t planNumber, int32_t journalRow) {
  values.push_back(BoundValue::Integer(planNumber));
  values.push_back(BoundValue::Integer(journalRow));
  return RunStatement(writeBack.database2,
                      "UPDATE PATFHP SET " + set +
                          " WHERE TERAPIPLANNR = ? AND FKLOPNR = ? AND SKICKATDATUM IS NOT NULL AND BESVARAD IS NULL",
                      values)
             .rowsAffected > 0;
}

// The set texts passed here have no placeholders, so the three keys are the only values; ASTATUS
// counts as unanswered when it is NULL or empty.
bool UpdateUnansweredApplication(const WriteBackServices& writeBack, const std::string& set, int32_t planNumber,
                                 int32_t rowNumber, int32_t journalRow) {
  return RunStatement(
             writeBack.database2,
             "UPDATE PATFHPSTB SET " + set +
                 " WHERE TERAPIPLANNR = ? AND LOPNR = ? AND FKLOPNR = ? AND SKICKAD IS NOT NULL AND "
                 "MOTTAGEN IS NULL AND BESVARAD IS NULL AND COALESCE(ASTATUS, '') = ''",
             {BoundValue::Integer(planNumber), BoundValue::Integer(rowNumber), BoundValue::Integer(journalRow)})
             .rowsAffected > 0;
}

}  // namespace

bool CloseRefusedStbApplication(const WriteBackServices& writeBack, int32_t planNumber, int32_t rowNumber,
                                int32_t journalRow) {
  return UpdateUnansweredApplication(writeBack, "ASTATUS = 'E'", planNumber, rowNumber, journalRow);
}

bool MarkStbApplicationNotSent(const WriteBackServices& writeBack, int32_t planNumber, int32_t rowNumber,
                               int32_t journalRow) {
  return UpdateUnansweredApplication(writeBack, "SKICKAD = NULL", planNumber, rowNumber, journalRow);
}

bool CloseRefusedForms(const WriteBackServices& writeBack, int32_t planNumber, int32_t journalRow) {
  return UpdateUnansweredForms(writeBack, "BESVARAD = ?, FKGODKAND = 'F'",
                               {BoundValue::Moment(DatabaseNow(writeBack.clock))}, planNumber, journalRow);
}

bool MarkFormsNotSent(const WriteBackServices& writeBack, int32_t planNumber, int32_t journalRow) {
  return UpdateUnansweredForms(writeBack, "SKICKATDATUM = NULL", {}, planNumber, journalRow);
}

void MarkStbApplicationSent(const WriteBackServices& writeBack, int32_t planNumber, int32_t rowNumber,
                            int32_t journalRow, bool refused) {
  SqlQuery& query = writeBack.queries.updateStbApplication;
  query.ParamByName("fklopnr").SetAsInteger(journalRow);
  query.ParamByName("skickad").SetAsDateTime(DatabaseNow(writeBack.clock));
  query.ParamByName("mottagen").Clear();
  // A normal send empties ASTATUS and every answer column is reset, so an answer from an earlier
  // send does not stay on the row.
  query.ParamByName("status").SetAsString(refused ? "E" : "");
  query.ParamByName("mottagentext").SetAsString("");
  query.ParamByName("besvarad").Clear();
  query.ParamByName("besvaradtext").SetAsString("");
  query.ParamByName("terapiplannr").SetAsInteger(planNumber);
  query.ParamByName("lopnr").SetAsInteger(rowNumber);
  query.ExecSQL();
}

bool WriteStbApplicationAnswer(const WriteBackServices& writeBack, int32_t journalRow, std::string_view letter,
                               std::string_view stbId, std::string_view text) {
  const BoundValue journal = BoundValue::Integer(journalRow);
  const StatementResult found =
      RunStatement(writeBack.database2, "SELECT COUNT(*) FROM PATFHPSTB WHERE FKLOPNR = ?", {journal});
  // Zero matching applications and duplicates both return false before any write.
  if (found.rows.at(0).at(0).AsInteger() != 1) return false;
  // A and D set the answer columns and M the received columns; any other letter only sets STBID
  // and, if not empty, ASTATUS.
  const bool final = letter == "A" || letter == "D";
  const bool pending = letter == "M";
  // For letter "M" and stbId "S1" this builds "UPDATE PATFHPSTB SET STBID = ?, ASTATUS = ?,
  // MOTTAGEN = ?, MOTTAGENTEXT = ? WHERE FKLOPNR = ?" with values [S1, M, now, text, journalRow].
  std::string statement = "UPDATE PATFHPSTB SET STBID = ?";
  std::vector<BoundValue> values{BoundValue::Text(stbId)};
  if (!letter.empty()) {
    statement += ", ASTATUS = ?";
    values.push_back(BoundValue::Text(letter));
  }
  if (final || pending) {
    statement += final ? ", BESVARAD = ?, BESVARADTEXT = ?" : ", MOTTAGEN = ?, MOTTAGENTEXT = ?";
    values.push_back(BoundValue::Moment(DatabaseNow(writeBack.clock)));
    values.push_back(BoundValue::Text(text));
  }
  // Appended last to match the WHERE placeholder that follows the optional columns.
  values.push_back(journal);
  RunStatement(writeBack.database2, statement + " WHERE FKLOPNR = ?", values);
  return true;
}

void MarkFormsNotApproved(const WriteBackServices& writeBack, int32_t planNumber, int32_t journalRow) {
  SqlQuery& query = writeBack.queries.markFormsNotApproved;
  // The moment is taken once so both date parameters get the same value.
  const DateTimeValue now = DatabaseNow(writeBack.clock);
  query.ParamByName("fklopnr").SetAsInteger(journalRow);
  query.ParamByName("datum").SetAsDateTime(now);
  query.ParamByName("datum2").SetAsDateTime(now);
  query.ParamByName("terapiplannr").SetAsInteger(planNumber);
  query.ExecSQL();
}

int32_t WriteFormAnswer(const WriteBackServices& writeBack, int32_t journalRow, std::string_view claimId,
                        std::string_view status, std::string_view approval) {
  SqlQuery& query = writeBack.queries.formsOfJournalRow;
  // When no form has the journal row this closes the query and throws std::runtime_error;
  // otherwise the row is open for editing.
  EditRequiredRow(query, "FKLOPNR", journalRow, "pre-assessment form (PATFHP) with FKLOPNR");
  query.FieldByName("CLAIMID").SetAsString(std::string(claimId));
  query.FieldByName("BESVARAD").SetAsDateTime(DatabaseNow(writeBack.clock));
  // Empty status or approval leaves the stored column as it is.
  if (!status.empty()) query.FieldByName("STATUS").SetAsString(std::string(status));
  if (!approval.empty()) query.FieldByName("FKGODKAND").SetAsString(std::string(approval));
  query.Post();
  // Read after Post but before Close, because closing drops the current row.
  const auto terapiplannr = static_cast<int32_t>(query.FieldByName("TERAPIPLANNR").AsInteger());
  query.Close();
  return terapiplannr;
}

}  // namespace vardbro
