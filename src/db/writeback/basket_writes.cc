#include "db/writeback/basket_writes.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string>

#include "db/query/database_time.h"
#include "db/writeback/amount_text.h"
#include "db/writeback/integer_text.h"
#include "db/writeback/required_row.h"

namespace vardbro {

bool M_Kundkorg_Update_AfterSentSubToFK(const WriteBackServices& writeBack, int32_t iFKLopNr, int32_t iKundKorgNr) {
  SqlQuery& query = writeBack.queries.ADOQUppdateKunkorgAftSentSubToFK;
  query.ParamByName("fklopnr").SetAsInteger(iFKLopNr);
  query.ParamByName("datum").SetAsDateTime(DatabaseNow(writeBack.clock));
  query.ParamByName("kundkorgnr").SetAsInteger(iKundKorgNr);
  return query.ExecSQL() == 1;
}

void M_Handelse_Update_SkickatFK_2b(const WriteBackServices& writeBack, int32_t iItemId, std::string_view sStatus,
                                    int32_t iUnikNr, int32_t iKundKorgNr) {
  SqlQuery& query = writeBack.queries.ADOQUpdateM_HandelseSkickatFk_Ver2b;
  query.ParamByName("SKICKADTILLFK").SetAsString(std::string(sStatus));
  query.ParamByName("itemid").SetAsInteger(iItemId);
  query.ParamByName("uniknr").SetAsInteger(iUnikNr);
  query.ParamByName("kundkorgnr").SetAsInteger(iKundKorgNr);
  query.ExecSQL();
}

void M_Handelse_Update_SetNotSentToFK(const WriteBackServices& writeBack, int32_t iUnikNr, int32_t iKundKorgNr) {
  SqlQuery& query = writeBack.queries.ADOQUpdateM_HandelseSkickatFk;
  query.ParamByName("uniknr").SetAsInteger(iUnikNr);
  query.ParamByName("kundkorgnr").SetAsInteger(iKundKorgNr);
  query.ExecSQL();
}

void Kundkorg_Edit(const WriteBackServices& writeBack, int32_t iKundKorgNr, int32_t iFKLopNr,
                   std::string_view sClaimAmount) {
  const Currency amount = AmountFromText(sClaimAmount, "validated claim amount of the basket");
  SqlQuery& query = writeBack.queries.ADOQRedKundkorg;
  EditRequiredRow(query, "kundkorgnr", iKundKorgNr, "basket (M_KUNDKORG) with KUNDKORGNR");
  // A sent basket keeps its claim's journal row: FK's answer to the claim
  // finds the basket by it.
  if (query.FieldByName("SKICKATDATUM").IsNull()) query.FieldByName("FKLOPNR").SetAsInteger(iFKLopNr);
  query.FieldByName("VALIDATECLAIMAMOUNT").SetAsCurrency(amount);
  query.Post();
  query.Close();
}

bool M_Kundkorg_Update_AfterSentRevClaimToFK(const WriteBackServices& writeBack, int32_t iFKLopNr,
                                             std::string_view sKundkorgNr) {
  const int32_t kundkorgnr = RowNumberFromText(sKundkorgNr, "basket number of the reversal");
  SqlQuery& query = writeBack.queries.qryKundkorgUpdateAfterSentRevClaimToFK;
  query.ParamByName("datum").SetAsDateTime(DatabaseNow(writeBack.clock));
  query.ParamByName("LOPNR").SetAsInteger(iFKLopNr);
  query.ParamByName("kundkorgnr").SetAsInteger(kundkorgnr);
  return query.ExecSQL() == 1;
}

void M_Kundkorg_Update_AfterRevClaimFromFK(const WriteBackServices& writeBack, int32_t iFKLopNr,
                                           std::string_view sCorrCaseId, std::string_view sRevStatus) {
  const DateTimeValue now = DatabaseNow(writeBack.clock);
  SqlQuery& basket = writeBack.queries.qryKundkorgUpdateOnRevClaimFromFK;
  basket.ParamByName("REV_CLAIM_SVARDATUM").SetAsDateTime(now);
  basket.ParamByName("REV_CLAIM_STATUS").SetAsString(std::string(sRevStatus));
  basket.ParamByName("REV_CLAIM_CORR_CASE_ID").SetAsString(std::string(sCorrCaseId));
  basket.ParamByName("FKLOPNR").SetAsInteger(iFKLopNr);
  basket.ExecSQL();

  SqlQuery& voucher = writeBack.queries.QUpdateVerifikationOnRevClaimFromFK;
  voucher.ParamByName("MAKULERAD").SetAsDateTime(now);
  voucher.ParamByName("FKLOPNR").SetAsInteger(iFKLopNr);
  voucher.ExecSQL();
}

void M_Handelse_Update(const WriteBackServices& writeBack, int32_t iKundkorg,
                       const std::vector<ItemVerdict>& verdicts) {
  // The last verdict of an item-id counts, as when the lines were written one
  // after the other.
  std::map<int32_t, const ItemVerdict*> last;
  for (const ItemVerdict& verdict : verdicts) last[verdict.itemId] = &verdict;
  // One statement per answer (per 500 lines: three parameters each stay
  // within SQL Server's 2100), in a form both servers take. An item-id that
  // two events of the basket share is left alone: each line needs exactly
  // one event.
  constexpr size_t kItemsPerStatement = 500;
  SqlQuery& query = writeBack.queries.ADOQMhandelse;
  for (auto first = last.begin(); first != last.end();) {
    const auto end = std::next(
        first, static_cast<std::ptrdiff_t>(std::min<size_t>(kItemsPerStatement, std::distance(first, last.end()))));
    std::string status = "STATUS = CASE ITEMID";
    std::string comment = "REIMBURSMENTCOMMENT = CASE ITEMID";
    std::string items;
    size_t n = 0;
    for (auto item = first; item != end; ++item, ++n) {
      const std::string number = std::to_string(n);
      // A status FK did not make known keeps the line's own.
      status += " WHEN :ITEM" + number + " THEN " + (item->second->status.empty() ? "STATUS" : ":STATUS" + number);
      comment += " WHEN :ITEM" + number + " THEN :COMMENT" + number;
      items += (n == 0 ? ":ITEM" : ", :ITEM") + number;
    }
    query.SetSQL({"UPDATE M_HANDELSE SET " + status + " END,", comment + " END",
                  "WHERE KUNDKORGNR = :KUNDKORGNR AND ITEMID IN (" + items + ")",
                  "AND ITEMID NOT IN (SELECT ITEMID FROM M_HANDELSE WHERE KUNDKORGNR = :KUNDKORGNR",
                  "AND ITEMID IS NOT NULL GROUP BY ITEMID HAVING COUNT(*) > 1)"});
    query.ParamByName("KUNDKORGNR").SetAsInteger(iKundkorg);
    n = 0;
    for (; first != end; ++first, ++n) {
      const std::string number = std::to_string(n);
      query.ParamByName("ITEM" + number).SetAsInteger(first->first);
      if (!first->second->status.empty()) query.ParamByName("STATUS" + number).SetAsString(first->second->status);
      query.ParamByName("COMMENT" + number).SetAsString(first->second->comment);
    }
    query.ExecSQL();
  }
}

}  // namespace vardbro
