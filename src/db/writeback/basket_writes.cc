/*
 * Writes a basket's claim progress through prepared queries held in WriteBackServices: marking the
 * basket and its events sent, recording the validation's amount and FK's reversal answer, and
 * applying FK's per-line verdicts. Most functions set named parameters on a shared SqlQuery and
 * execute it. The mark functions return whether exactly one row was updated. SetBasketClaimAnswer
 * edits the fetched row instead, and SetEventVerdicts rebuilds its query's SQL for each chunk of
 * items.
 */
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

bool MarkBasketSent(const WriteBackServices& writeBack, int32_t journalRow, int32_t basketNumber) {
  SqlQuery& query = writeBack.queries.markBasketSent;
  query.ParamByName("fklopnr").SetAsInteger(journalRow);
  query.ParamByName("datum").SetAsDateTime(DatabaseNow(writeBack.clock));
  query.ParamByName("kundkorgnr").SetAsInteger(basketNumber);
  return query.ExecSQL() == 1;
}

void SetEventSent(const WriteBackServices& writeBack, int32_t itemId, std::string_view status, int32_t therapyNumber,
                  int32_t basketNumber) {
  SqlQuery& query = writeBack.queries.setEventSentAndItemId;
  query.ParamByName("SKICKADTILLFK").SetAsString(std::string(status));
  query.ParamByName("itemid").SetAsInteger(itemId);
  query.ParamByName("uniknr").SetAsInteger(therapyNumber);
  query.ParamByName("kundkorgnr").SetAsInteger(basketNumber);
  query.ExecSQL();
}

void MarkEventNotSent(const WriteBackServices& writeBack, int32_t therapyNumber, int32_t basketNumber) {
  SqlQuery& query = writeBack.queries.markEventNotSent;
  query.ParamByName("uniknr").SetAsInteger(therapyNumber);
  query.ParamByName("kundkorgnr").SetAsInteger(basketNumber);
  query.ExecSQL();
}

void SetBasketClaimAnswer(const WriteBackServices& writeBack, int32_t basketNumber, int32_t journalRow,
                          std::string_view claimAmount) {
  // The amount is parsed before the row is opened, so a bad amount throws without editing the
  // basket.
  const Currency amount = AmountFromText(claimAmount, "validated claim amount of the basket");
  SqlQuery& query = writeBack.queries.basketByNumber;
  EditRequiredRow(query, "kundkorgnr", basketNumber, "basket (M_KUNDKORG) with KUNDKORGNR");
  // A sent basket keeps its claim's journal row: FK's answer to the claim
  // finds the basket by it.
  if (query.FieldByName("SKICKATDATUM").IsNull()) query.FieldByName("FKLOPNR").SetAsInteger(journalRow);
  query.FieldByName("VALIDATECLAIMAMOUNT").SetAsCurrency(amount);
  query.Post();
  query.Close();
}

bool MarkBasketReversalSent(const WriteBackServices& writeBack, int32_t journalRow, std::string_view basketNumber) {
  const int32_t kundkorgnr = RowNumberFromText(basketNumber, "basket number of the reversal");
  SqlQuery& query = writeBack.queries.markBasketReversalSent;
  query.ParamByName("datum").SetAsDateTime(DatabaseNow(writeBack.clock));
  query.ParamByName("LOPNR").SetAsInteger(journalRow);
  query.ParamByName("kundkorgnr").SetAsInteger(kundkorgnr);
  return query.ExecSQL() == 1;
}

void WriteBasketReversalAnswer(const WriteBackServices& writeBack, int32_t journalRow,
                               std::string_view correctionCaseId, std::string_view reversalStatus) {
  // One time value serves both statements, so the answer date and MAKULERAD match.
  const DateTimeValue now = DatabaseNow(writeBack.clock);
  SqlQuery& basket = writeBack.queries.setBasketReversalAnswer;
  basket.ParamByName("REV_CLAIM_SVARDATUM").SetAsDateTime(now);
  basket.ParamByName("REV_CLAIM_STATUS").SetAsString(std::string(reversalStatus));
  basket.ParamByName("REV_CLAIM_CORR_CASE_ID").SetAsString(std::string(correctionCaseId));
  basket.ParamByName("FKLOPNR").SetAsInteger(journalRow);
  basket.ExecSQL();

  // Both statements find their rows by the reversal's journal number.
  SqlQuery& voucher = writeBack.queries.cancelReversalVoucher;
  voucher.ParamByName("MAKULERAD").SetAsDateTime(now);
  voucher.ParamByName("FKLOPNR").SetAsInteger(journalRow);
  voucher.ExecSQL();
}

void SetEventVerdicts(const WriteBackServices& writeBack, int32_t basketNumber,
                      const std::vector<ItemVerdict>& verdicts) {
  // The last verdict of an item-id counts, as when the lines were written one
  // after the other.
  std::map<int32_t, const ItemVerdict*> last;
  // Keyed by item-id, so a later verdict replaces an earlier one and the chunks go in ascending
  // item-id order; the pointers stay valid because verdicts outlives the map.
  for (const ItemVerdict& verdict : verdicts) last[verdict.itemId] = &verdict;
  // One statement per answer (per 500 lines: three parameters each stay
  // within SQL Server's 2100), in a form both servers take. An item-id that
  // two events of the basket share is left alone: each line needs exactly
  // one event.
  constexpr size_t kItemsPerStatement = 500;
  SqlQuery& query = writeBack.queries.eventVerdicts;
  for (auto first = last.begin(); first != last.end();) {
    // The chunk ends at most 500 entries after first: 1201 distinct item-ids make chunks of 500,
    // 500 and 201.
    const auto end = std::next(
        first, static_cast<std::ptrdiff_t>(std::min<size_t>(kItemsPerStatement, std::distance(first, last.end()))));
    std::string status = "STATUS = CASE ITEMID";
    std::string comment = "REIMBURSMENTCOMMENT = CASE ITEMID";
    std::string items;
    size_t n = 0;
    // Builds the CASE arms and the IN list with numbered placeholders that restart at 0 in each
    // chunk.
    for (auto item = first; item != end; ++item, ++n) {
      const std::string number = std::to_string(n);
      // A status FK did not make known keeps the line's own.
      status += " WHEN :ITEM" + number + " THEN " + (item->second->status.empty() ? "STATUS" : ":STATUS" + number);
      comment += " WHEN :ITEM" + number + " THEN :COMMENT" + number;
      items += (n == 0 ? ":ITEM" : ", :ITEM") + number;
    }
    // The NOT IN subquery drops item-ids that two or more of the basket's events share, so no row
    // gets an ambiguous verdict.
    query.SetSQL({"UPDATE M_HANDELSE SET " + status + " END,", comment + " END",
                  "WHERE KUNDKORGNR = :KUNDKORGNR AND ITEMID IN (" + items + ")",
                  "AND ITEMID NOT IN (SELECT ITEMID FROM M_HANDELSE WHERE KUNDKORGNR = :KUNDKORGNR",
                  "AND ITEMID IS NOT NULL GROUP BY ITEMID HAVING COUNT(*) > 1)"});
    query.ParamByName("KUNDKORGNR").SetAsInteger(basketNumber);
    // The numbering restarts so that the bound names match the SQL just built; first advances to
    // end here, which starts the next chunk.
    n = 0;
    for (; first != end; ++first, ++n) {
      const std::string number = std::to_string(n);
      query.ParamByName("ITEM" + number).SetAsInteger(first->first);
      if (!first->second->status.empty()) query.ParamByName("STATUS" + number).SetAsString(first->second->status);
      query.ParamByName("COMMENT" + number).SetAsString(first->second->comment);
    }
    // This runs once per chunk, so a long answer takes several statements.
    query.ExecSQL();
  }
}

}  // namespace vardbro
