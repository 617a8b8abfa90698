#include "db/writeback/treatment_plan_writes.h"

#include "db/query/database_time.h"
#include "db/writeback/amount_text.h"
#include "db/writeback/integer_text.h"
#include "tanden/model/status_letters.h"

namespace vardbro {

namespace {

std::string YesNo(bool value) { return value ? "T" : "F"; }

}  // namespace

void UpdateTerapiplan_Init(TDM2& dm, int32_t iFKLopNr, int32_t iTerapiplanNr) {
  TNVAdoQuery& query = dm.writes.ADOQUpdateTerapiplan;
  query.ParamByName("terapiplannr").SetAsInteger(iTerapiplanNr);
  query.ParamByName("fklopnr").SetAsInteger(iFKLopNr);
}

void UpdateTerapiplan_ExecSql(TDM2& dm, std::string_view sClaimAmount, bool bWriteDate, bool bClearFhpFlag,
                              std::string_view sFhpFlag) {
  TNVAdoQuery& query = dm.writes.ADOQUpdateTerapiplan;
  if (const auto amount = AmountWhenGiven(sClaimAmount, "claim amount of the treatment plan")) {
    query.ParamByName("claimamount").SetAsCurrency(*amount);
  }
  if (bWriteDate) query.ParamByName("senastegodkand").SetAsDateTime(DatabaseToday(dm.clock()));
  if (bClearFhpFlag) query.ParamByName("fhpflagg").SetAsString("");
  if (!sFhpFlag.empty()) query.ParamByName("fhpflagg").SetAsString(std::string(sFhpFlag));
  query.ExecSQL();
}

void TpTerapi_Update_SetGodkand(TDM2& dm, int32_t iTerapiplanNr, bool bGodkand, int32_t iUnikNr) {
  TNVAdoQuery& query = dm.writes.ADOQUpdateTerapiplanTPTerapi;
  query.ParamByName("fkgodkand").SetAsString(YesNo(bGodkand));
  query.ParamByName("terapiplannr").SetAsInteger(iTerapiplanNr);
  query.ParamByName("uniknr").SetAsInteger(iUnikNr);
  query.ExecSQL();
}

void TpTerapi_Update_MarkAllAsGodkand(TDM2& dm, int32_t iTerapiplanNr, const std::vector<std::string>& slTerapi) {
  std::vector<int32_t> therapies;
  therapies.reserve(slTerapi.size());
  for (const std::string& text : slTerapi) therapies.push_back(RowNumberFromText(text, "therapy number"));
  for (const int32_t uniknr : therapies) TpTerapi_Update_SetGodkand(dm, iTerapiplanNr, true, uniknr);
}

void TpTerapi_Update_SkickatFK_2b(TDM2& dm, int32_t iTreatmentsCount, int32_t iUnikNr) {
  TNVAdoQuery& query = dm.writes.ADOQUpdateTpterapiSkickatFk_Ver2b;
  query.ParamByName("itemid").SetAsInteger(iTreatmentsCount);
  query.ParamByName("uniknr").SetAsInteger(iUnikNr);
  query.ExecSQL();
}

void TpTerapi_Update_AfterAnswerFK_3(TDM2& dm, int32_t iTerapiplanNr, std::string_view sItemId,
                                     tanden::PAClaimItemStatusType cisStatus, std::string_view comment) {
  const int32_t itemId = RowNumberFromText(sItemId, "item-id of the pre-assessment answer");
  const std::string letter = tanden::PAItemStatusLetter(cisStatus);
  TNVAdoQuery& query = dm.writes.ADOQUpdateTPTerapiAfterAnswerFK_Ver2b;
  query.ParamByName("BOOLPARAM").SetAsString(letter);
  query.ParamByName("STATUS").SetAsString(letter);
  query.ParamByName("REIMBURSMENTCOMMENT").SetAsString(letter == "D" ? std::string(comment) : std::string());
  query.ParamByName("TERAPIPLANNR").SetAsInteger(iTerapiplanNr);
  query.ParamByName("itemid").SetAsInteger(itemId);
  query.ExecSQL();
}

void TpTillfalle1_Update(TDM2& dm, int32_t iFKLopNr, int32_t iTillfalleNr, int32_t iTerapiplanNr) {
  TNVAdoQuery& query = dm.writes.ADOQUpdateTPTillfalle1;
  query.ParamByName("fklopnr").SetAsInteger(iFKLopNr);
  query.ParamByName("skickatdatum").SetAsDateTime(DatabaseToday(dm.clock()));
  query.ParamByName("terapiplannr").SetAsInteger(iTerapiplanNr);
  query.ParamByName("tillfallenr").SetAsInteger(iTillfalleNr);
  query.ExecSQL();
}

void TpTillfalle2_Update(TDM2& dm, int32_t iFKLopNr, int32_t iTillfalleNr, std::string_view sClaimAmount,
                         bool bFKGodkand) {
  TNVAdoQuery& query = dm.writes.ADOQUpdateTPTillfalle2;
  if (const auto amount = AmountWhenGiven(sClaimAmount, "claim amount of the visit")) {
    query.ParamByName("claimamount").SetAsCurrency(*amount);
  }
  query.ParamByName("fkgodkand").SetAsString(YesNo(bFKGodkand));
  query.ParamByName("svarsdatum").SetAsDateTime(DatabaseToday(dm.clock()));
  query.ParamByName("fklopnr").SetAsInteger(iFKLopNr);
  query.ParamByName("tillfallenr").SetAsInteger(iTillfalleNr);
  query.ExecSQL();
}

}  // namespace vardbro
