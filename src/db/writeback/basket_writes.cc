#include "db/writeback/basket_writes.h"

#include <string>

#include "db/query/database_time.h"
#include "db/writeback/amount_text.h"
#include "db/writeback/integer_text.h"
#include "db/writeback/required_row.h"

namespace vardbro {

bool M_Kundkorg_Update_AfterSentSubToFK(TDM2& dm, int32_t iFKLopNr, int32_t iKundKorgNr) {
  TNVAdoQuery& query = dm.writes.ADOQUppdateKunkorgAftSentSubToFK;
  query.ParamByName("fklopnr").SetAsInteger(iFKLopNr);
  query.ParamByName("datum").SetAsDateTime(DatabaseNow(dm.clock()));
  query.ParamByName("kundkorgnr").SetAsInteger(iKundKorgNr);
  return query.ExecSQL() == 1;
}

void M_Handelse_Update_SkickatFK_2b(TDM2& dm, int32_t iItemId, std::string_view sStatus, int32_t iUnikNr,
                                    int32_t iKundKorgNr) {
  TNVAdoQuery& query = dm.writes.ADOQUpdateM_HandelseSkickatFk_Ver2b;
  query.ParamByName("SKICKADTILLFK").SetAsString(std::string(sStatus));
  query.ParamByName("itemid").SetAsInteger(iItemId);
  query.ParamByName("uniknr").SetAsInteger(iUnikNr);
  query.ParamByName("kundkorgnr").SetAsInteger(iKundKorgNr);
  query.ExecSQL();
}

void M_Handelse_Update_SetNotSentToFK(TDM2& dm, int32_t iUnikNr, int32_t iKundKorgNr) {
  TNVAdoQuery& query = dm.writes.ADOQUpdateM_HandelseSkickatFk;
  query.ParamByName("uniknr").SetAsInteger(iUnikNr);
  query.ParamByName("kundkorgnr").SetAsInteger(iKundKorgNr);
  query.ExecSQL();
}

void Kundkorg_Edit(TDM2& dm, int32_t iKundKorgNr, int32_t iFKLopNr, std::string_view sClaimAmount) {
  const Currency amount = AmountFromText(sClaimAmount, "validated claim amount of the basket");
  TNVAdoQuery& query = dm.writes.ADOQRedKundkorg;
  EditRequiredRow(query, "kundkorgnr", iKundKorgNr, "basket (M_KUNDKORG) with KUNDKORGNR");
  // A sent basket keeps its claim's journal row: FK's answer to the claim
  // finds the basket by it.
  if (query.FieldByName("SKICKATDATUM").IsNull()) query.FieldByName("FKLOPNR").SetAsInteger(iFKLopNr);
  query.FieldByName("VALIDATECLAIMAMOUNT").SetAsCurrency(amount);
  query.Post();
  query.Close();
}

bool M_Kundkorg_Update_AfterSentRevClaimToFK(TDM2& dm, int32_t iFKLopNr, std::string_view sKundkorgNr) {
  const int32_t kundkorgnr = RowNumberFromText(sKundkorgNr, "basket number of the reversal");
  TNVAdoQuery& query = dm.writes.qryKundkorgUpdateAfterSentRevClaimToFK;
  query.ParamByName("datum").SetAsDateTime(DatabaseNow(dm.clock()));
  query.ParamByName("LOPNR").SetAsInteger(iFKLopNr);
  query.ParamByName("kundkorgnr").SetAsInteger(kundkorgnr);
  return query.ExecSQL() == 1;
}

void M_Kundkorg_Update_AfterRevClaimFromFK(TDM2& dm, int32_t iFKLopNr, std::string_view sCorrCaseId,
                                           std::string_view sRevStatus) {
  const DateTimeValue now = DatabaseNow(dm.clock());
  TNVAdoQuery& basket = dm.writes.qryKundkorgUpdateOnRevClaimFromFK;
  basket.ParamByName("REV_CLAIM_SVARDATUM").SetAsDateTime(now);
  basket.ParamByName("REV_CLAIM_STATUS").SetAsString(std::string(sRevStatus));
  basket.ParamByName("REV_CLAIM_CORR_CASE_ID").SetAsString(std::string(sCorrCaseId));
  basket.ParamByName("FKLOPNR").SetAsInteger(iFKLopNr);
  basket.ExecSQL();

  TNVAdoQuery& voucher = dm.writes.QUpdateVerifikationOnRevClaimFromFK;
  voucher.ParamByName("MAKULERAD").SetAsDateTime(now);
  voucher.ParamByName("FKLOPNR").SetAsInteger(iFKLopNr);
  voucher.ExecSQL();
}

void M_Handelse_Update(TDM2& dm, int32_t iKundkorg, int32_t iItemId, std::string_view sStatus,
                       std::string_view sComment) {
  TNVAdoQuery& query = dm.writes.ADOQMhandelse;
  query.Close();
  query.ParamByName("KUNDKORGNR").SetAsInteger(iKundkorg);
  query.ParamByName("ITEMID").SetAsInteger(iItemId);
  query.Open();
  if (query.RecordCount() == 1) {
    query.Edit();
    if (!sStatus.empty()) query.FieldByName("STATUS").SetAsString(std::string(sStatus));
    query.FieldByName("REIMBURSMENTCOMMENT").SetAsString(std::string(sComment));
    query.Post();
  }
  query.Close();
}

}  // namespace vardbro
