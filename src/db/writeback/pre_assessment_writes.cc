#include "db/writeback/pre_assessment_writes.h"

#include <string>

#include "db/query/database_time.h"
#include "db/writeback/required_row.h"

namespace vardbro {

void Patfhp_Update(TDM2& dm, int32_t iTerapiplanNr, int32_t iFKLopNr) {
  TNVAdoQuery& query = dm.writes.ADOQUpdatePatfhp;
  query.ParamByName("fklopnr").SetAsInteger(iFKLopNr);
  query.ParamByName("datum").SetAsDateTime(DatabaseNow(dm.clock()));
  query.ParamByName("terapiplannr").SetAsInteger(iTerapiplanNr);
  query.ExecSQL();
}

void Patfhp_Update_EjGodk(TDM2& dm, int32_t iTerapiplanNr, int32_t iFKLopNr) {
  TNVAdoQuery& query = dm.writes.ADOQUpdatePatfhpEjGodk;
  const DateTimeValue now = DatabaseNow(dm.clock());
  query.ParamByName("fklopnr").SetAsInteger(iFKLopNr);
  query.ParamByName("datum").SetAsDateTime(now);
  query.ParamByName("datum2").SetAsDateTime(now);
  query.ParamByName("terapiplannr").SetAsInteger(iTerapiplanNr);
  query.ExecSQL();
}

int32_t PatFhp_Update_AfterAnswerFK(TDM2& dm, int32_t iFKLopNr, std::string_view sClaimId, std::string_view sStatus,
                                    std::string_view sGodkand) {
  TNVAdoQuery& query = dm.writes.ADOQUpdatePatfhpAfterAnswerFK;
  EditRequiredRow(query, "FKLOPNR", iFKLopNr, "pre-assessment form (PATFHP) with FKLOPNR");
  query.FieldByName("CLAIMID").SetAsString(std::string(sClaimId));
  query.FieldByName("BESVARAD").SetAsDateTime(DatabaseNow(dm.clock()));
  if (!sStatus.empty()) query.FieldByName("STATUS").SetAsString(std::string(sStatus));
  if (!sGodkand.empty()) query.FieldByName("FKGODKAND").SetAsString(std::string(sGodkand));
  query.Post();
  const auto terapiplannr = static_cast<int32_t>(query.FieldByName("TERAPIPLANNR").AsInteger());
  query.Close();
  return terapiplannr;
}

}  // namespace vardbro
