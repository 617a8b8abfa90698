#include "db/writeback/treatment_plan_writes.h"

#include "db/query/database_time.h"
#include "db/writeback/amount_text.h"
#include "db/writeback/integer_text.h"
#include "tanden/model/status_letters.h"

namespace vardbro {

namespace {

std::string YesNo(bool value) { return value ? "T" : "F"; }

// An amount FK did not give is written as NULL, never as the amount of an
// earlier write of the same module.
void SetAmountOrNull(QueryParameter& parameter, const std::optional<Currency>& amount) {
  parameter.Clear();
  parameter.SetDataType(ParamType::Currency);
  if (amount) parameter.SetAsCurrency(*amount);
}

}  // namespace

void UpdateTerapiplan(const WriteBackServices& writeBack, const TerapiplanUpdate& update) {
  const std::optional<Currency> amount = AmountWhenGiven(update.claimAmount, "claim amount of the treatment plan");
  SqlQuery& query = writeBack.queries.ADOQUpdateTerapiplan;
  query.ParamByName("terapiplannr").SetAsInteger(update.terapiplannr);
  query.ParamByName("fklopnr").SetAsInteger(update.fklopnr);
  SetAmountOrNull(query.ParamByName("claimamount"), amount);
  QueryParameter& approved = query.ParamByName("senastegodkand");
  approved.Clear();
  approved.SetDataType(ParamType::DateTime);
  if (update.approvedToday) approved.SetAsDateTime(DatabaseToday(writeBack.clock));
  QueryParameter& flag = query.ParamByName("fhpflagg");
  flag.Clear();
  flag.SetDataType(ParamType::Text);
  if (update.fhpFlag) flag.SetAsString(*update.fhpFlag);
  query.ExecSQL();
}

void TpTerapi_Update_SetGodkand(const WriteBackServices& writeBack, int32_t iTerapiplanNr, bool bGodkand,
                                int32_t iUnikNr) {
  SqlQuery& query = writeBack.queries.ADOQUpdateTerapiplanTPTerapi;
  query.ParamByName("fkgodkand").SetAsString(YesNo(bGodkand));
  query.ParamByName("terapiplannr").SetAsInteger(iTerapiplanNr);
  query.ParamByName("uniknr").SetAsInteger(iUnikNr);
  query.ExecSQL();
}

void TpTerapi_Update_MarkAllAsGodkand(const WriteBackServices& writeBack, int32_t iTerapiplanNr,
                                      const std::vector<std::string>& slTerapi) {
  std::vector<int32_t> therapies;
  therapies.reserve(slTerapi.size());
  for (const std::string& text : slTerapi) therapies.push_back(RowNumberFromText(text, "therapy number"));
  for (const int32_t uniknr : therapies) TpTerapi_Update_SetGodkand(writeBack, iTerapiplanNr, true, uniknr);
}

void TpTerapi_Update_SkickatFK_2b(const WriteBackServices& writeBack, int32_t iTreatmentsCount, int32_t iUnikNr) {
  SqlQuery& query = writeBack.queries.ADOQUpdateTpterapiSkickatFk_Ver2b;
  query.ParamByName("itemid").SetAsInteger(iTreatmentsCount);
  query.ParamByName("uniknr").SetAsInteger(iUnikNr);
  query.ExecSQL();
}

void TpTerapi_Update_AfterAnswerFK_3(const WriteBackServices& writeBack, int32_t iTerapiplanNr,
                                     std::string_view sItemId, tanden::PAClaimItemStatusType cisStatus,
                                     std::string_view comment) {
  const int32_t itemId = RowNumberFromText(sItemId, "item-id of the pre-assessment answer");
  const std::string letter = tanden::PAItemStatusLetter(cisStatus);
  SqlQuery& query = writeBack.queries.ADOQUpdateTPTerapiAfterAnswerFK_Ver2b;
  query.ParamByName("BOOLPARAM").SetAsString(letter);
  query.ParamByName("STATUS").SetAsString(letter);
  query.ParamByName("REIMBURSMENTCOMMENT").SetAsString(letter == "D" ? std::string(comment) : std::string());
  query.ParamByName("TERAPIPLANNR").SetAsInteger(iTerapiplanNr);
  query.ParamByName("itemid").SetAsInteger(itemId);
  query.ExecSQL();
}

void TpTillfalle1_Update(const WriteBackServices& writeBack, int32_t iFKLopNr, int32_t iTillfalleNr,
                         int32_t iTerapiplanNr) {
  SqlQuery& query = writeBack.queries.ADOQUpdateTPTillfalle1;
  query.ParamByName("fklopnr").SetAsInteger(iFKLopNr);
  query.ParamByName("skickatdatum").SetAsDateTime(DatabaseToday(writeBack.clock));
  query.ParamByName("terapiplannr").SetAsInteger(iTerapiplanNr);
  query.ParamByName("tillfallenr").SetAsInteger(iTillfalleNr);
  query.ExecSQL();
}

void TpTillfalle2_Update(const WriteBackServices& writeBack, int32_t iFKLopNr, int32_t iTillfalleNr,
                         std::string_view sClaimAmount, bool bFKGodkand) {
  const std::optional<Currency> amount = AmountWhenGiven(sClaimAmount, "claim amount of the visit");
  SqlQuery& query = writeBack.queries.ADOQUpdateTPTillfalle2;
  SetAmountOrNull(query.ParamByName("claimamount"), amount);
  query.ParamByName("fkgodkand").SetAsString(YesNo(bFKGodkand));
  query.ParamByName("svarsdatum").SetAsDateTime(DatabaseToday(writeBack.clock));
  query.ParamByName("fklopnr").SetAsInteger(iFKLopNr);
  query.ParamByName("tillfallenr").SetAsInteger(iTillfalleNr);
  query.ExecSQL();
}

}  // namespace vardbro
