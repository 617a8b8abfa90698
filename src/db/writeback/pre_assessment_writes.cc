#include "db/writeback/pre_assessment_writes.h"

#include <string>
#include <vector>

#include "db/query/database_time.h"
#include "db/query/statement_runner.h"
#include "db/writeback/required_row.h"

namespace vardbro {

void Patfhp_Update(const WriteBackServices& writeBack, int32_t iTerapiplanNr, int32_t iFKLopNr) {
  SqlQuery& query = writeBack.queries.ADOQUpdatePatfhp;
  query.ParamByName("fklopnr").SetAsInteger(iFKLopNr);
  query.ParamByName("datum").SetAsDateTime(DatabaseNow(writeBack.clock));
  query.ParamByName("terapiplannr").SetAsInteger(iTerapiplanNr);
  query.ExecSQL();
}

namespace {

bool UpdateUnansweredForms(const WriteBackServices& writeBack, const std::string& set, std::vector<BoundValue> values,
                           int32_t iTerapiplanNr, int32_t iFKLopNr) {
  values.push_back(BoundValue::Integer(iTerapiplanNr));
  values.push_back(BoundValue::Integer(iFKLopNr));
  return RunStatement(writeBack.database2,
                      "UPDATE PATFHP SET " + set +
                          " WHERE TERAPIPLANNR = ? AND FKLOPNR = ? AND SKICKATDATUM IS NOT NULL AND BESVARAD IS NULL",
                      values)
             .rowsAffected > 0;
}

bool UpdateUnansweredApplication(const WriteBackServices& writeBack, const std::string& set, int32_t iTerapiplanNr,
                                 int32_t iLopNr, int32_t iFKLopNr) {
  return RunStatement(writeBack.database2,
                      "UPDATE PATFHPSTB SET " + set +
                          " WHERE TERAPIPLANNR = ? AND LOPNR = ? AND FKLOPNR = ? AND SKICKAD IS NOT NULL AND "
                          "MOTTAGEN IS NULL AND BESVARAD IS NULL AND COALESCE(ASTATUS, '') = ''",
                      {BoundValue::Integer(iTerapiplanNr), BoundValue::Integer(iLopNr), BoundValue::Integer(iFKLopNr)})
             .rowsAffected > 0;
}

}  // namespace

bool PatfhpStb_CloseRefused(const WriteBackServices& writeBack, int32_t iTerapiplanNr, int32_t iLopNr,
                            int32_t iFKLopNr) {
  return UpdateUnansweredApplication(writeBack, "ASTATUS = 'E'", iTerapiplanNr, iLopNr, iFKLopNr);
}

bool PatfhpStb_MarkNotSent(const WriteBackServices& writeBack, int32_t iTerapiplanNr, int32_t iLopNr,
                           int32_t iFKLopNr) {
  return UpdateUnansweredApplication(writeBack, "SKICKAD = NULL", iTerapiplanNr, iLopNr, iFKLopNr);
}

bool Patfhp_CloseRefused(const WriteBackServices& writeBack, int32_t iTerapiplanNr, int32_t iFKLopNr) {
  return UpdateUnansweredForms(writeBack, "BESVARAD = ?, FKGODKAND = 'F'",
                               {BoundValue::Moment(DatabaseNow(writeBack.clock))}, iTerapiplanNr, iFKLopNr);
}

bool Patfhp_MarkNotSent(const WriteBackServices& writeBack, int32_t iTerapiplanNr, int32_t iFKLopNr) {
  return UpdateUnansweredForms(writeBack, "SKICKATDATUM = NULL", {}, iTerapiplanNr, iFKLopNr);
}

void PatfhpStb_Update(const WriteBackServices& writeBack, int32_t iTerapiplanNr, int32_t iLopNr, int32_t iFKLopNr,
                      bool refused) {
  SqlQuery& query = writeBack.queries.QUpdatePatfhpSTB;
  query.ParamByName("fklopnr").SetAsInteger(iFKLopNr);
  query.ParamByName("skickad").SetAsDateTime(DatabaseNow(writeBack.clock));
  query.ParamByName("mottagen").Clear();
  query.ParamByName("status").SetAsString(refused ? "E" : "");
  query.ParamByName("mottagentext").SetAsString("");
  query.ParamByName("besvarad").Clear();
  query.ParamByName("besvaradtext").SetAsString("");
  query.ParamByName("terapiplannr").SetAsInteger(iTerapiplanNr);
  query.ParamByName("lopnr").SetAsInteger(iLopNr);
  query.ExecSQL();
}

bool PatfhpStb_Update_AfterAnswerFK(const WriteBackServices& writeBack, int32_t iFKLopNr, std::string_view letter,
                                    std::string_view stbId, std::string_view text) {
  const BoundValue journal = BoundValue::Integer(iFKLopNr);
  const StatementResult found =
      RunStatement(writeBack.database2, "SELECT COUNT(*) FROM PATFHPSTB WHERE FKLOPNR = ?", {journal});
  if (found.rows.at(0).at(0).AsInteger() != 1) return false;
  const bool final = letter == "A" || letter == "D";
  const bool pending = letter == "M";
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
  values.push_back(journal);
  RunStatement(writeBack.database2, statement + " WHERE FKLOPNR = ?", values);
  return true;
}

void Patfhp_Update_EjGodk(const WriteBackServices& writeBack, int32_t iTerapiplanNr, int32_t iFKLopNr) {
  SqlQuery& query = writeBack.queries.ADOQUpdatePatfhpEjGodk;
  const DateTimeValue now = DatabaseNow(writeBack.clock);
  query.ParamByName("fklopnr").SetAsInteger(iFKLopNr);
  query.ParamByName("datum").SetAsDateTime(now);
  query.ParamByName("datum2").SetAsDateTime(now);
  query.ParamByName("terapiplannr").SetAsInteger(iTerapiplanNr);
  query.ExecSQL();
}

int32_t PatFhp_Update_AfterAnswerFK(const WriteBackServices& writeBack, int32_t iFKLopNr, std::string_view sClaimId,
                                    std::string_view sStatus, std::string_view sGodkand) {
  SqlQuery& query = writeBack.queries.ADOQUpdatePatfhpAfterAnswerFK;
  EditRequiredRow(query, "FKLOPNR", iFKLopNr, "pre-assessment form (PATFHP) with FKLOPNR");
  query.FieldByName("CLAIMID").SetAsString(std::string(sClaimId));
  query.FieldByName("BESVARAD").SetAsDateTime(DatabaseNow(writeBack.clock));
  if (!sStatus.empty()) query.FieldByName("STATUS").SetAsString(std::string(sStatus));
  if (!sGodkand.empty()) query.FieldByName("FKGODKAND").SetAsString(std::string(sGodkand));
  query.Post();
  const auto terapiplannr = static_cast<int32_t>(query.FieldByName("TERAPIPLANNR").AsInteger());
  query.Close();
  return terapiplannr;
}

}  // namespace vardbro
