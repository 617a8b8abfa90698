/*
 * Reads and undoes the marks that a basket's submission or reversal leaves, so that a refused
 * request can be put back. ReadBasketSendMarks snapshots the basket's FKLOPNR and FKGODKAND, and
 * each event's SKICKADTILLFK and ITEMID, before the marks are written. RestoreBasketSendMarks
 * writes that snapshot back. BasketReversalJournalRow and TakeBackBasketReversal do the same for a
 * reversal's REV_FKLOPNR on database2. Each restore is guarded by a conditional UPDATE that
 * matches only while the basket is still sent under the given journal row, and the events are
 * touched only after the basket matched.
 */
#include "db/writeback/basket_send_marks.h"

#include <cstdio>

#include "db/query/statement_runner.h"

namespace vardbro {

namespace {

// An absent value binds as NULL while still carrying the parameter's type.
BoundValue OptionalInteger(const std::optional<int64_t>& value) {
  return value ? BoundValue::Integer(*value) : BoundValue{ParamType::Integer, FieldValue()};
}

BoundValue OptionalText(const std::optional<std::string>& value) {
  return value ? BoundValue::Text(*value) : BoundValue{ParamType::Text, FieldValue()};
}

std::optional<int64_t> IntegerOf(const FieldValue& value) {
  if (value.IsNull()) return std::nullopt;
  return value.AsInteger();
}

std::optional<std::string> TextOf(const FieldValue& value) {
  if (value.IsNull()) return std::nullopt;
  return value.AsString();
}

// Keeps only the minutes, so 10:05:59 is written 10:05; the 20-byte buffer holds the 16 characters
// and the terminator.
std::string Minutes(const DateTimeValue& moment) {
  char text[20];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", moment.local.year, moment.local.month, moment.local.day,
                moment.local.hour, moment.local.minute);
  return text;
}

}  // namespace

std::optional<SentClaim> SentBasketClaim(const WriteBackServices& writeBack, int32_t kundkorgnr) {
  const StatementResult result =
      RunStatement(writeBack.database1,
                   "SELECT M.FKLOPNR, M.SKICKATDATUM, M.FKGODKAND, F.REQUESTID FROM M_KUNDKORG M "
                   "LEFT JOIN FK F ON F.FKLOPNR = M.FKLOPNR WHERE M.KUNDKORGNR = ? AND M.SKICKATDATUM IS NOT NULL",
                   {BoundValue::Integer(kundkorgnr)});
  if (result.rows.empty()) return std::nullopt;
  const ResultRow& row = result.rows.front();
  SentClaim claim;
  // The LEFT JOIN keeps a basket whose FK row is gone, giving its own FKLOPNR with an empty
  // requestId; a NULL FKLOPNR becomes 0.
  claim.fklopnr = row[0].IsNull() ? 0 : static_cast<int32_t>(row[0].AsInteger());
  claim.sentAt = Minutes(row[1].AsDateTime());
  // The claim counts as answered when FKGODKAND holds any non-empty text, "T" or "F" alike.
  claim.answered = !row[2].IsNull() && !row[2].AsString().empty();
  claim.requestId = row[3].IsNull() ? std::string() : row[3].AsString();
  return claim;
}

BasketSendMarks ReadBasketSendMarks(const WriteBackServices& writeBack, int32_t kundkorgnr) {
  BasketSendMarks marks;
  const StatementResult basket =
      RunStatement(writeBack.database1, "SELECT FKLOPNR, FKGODKAND FROM M_KUNDKORG WHERE KUNDKORGNR = ?",
                   {BoundValue::Integer(kundkorgnr)});
  if (!basket.rows.empty()) {
    marks.fklopnr = IntegerOf(basket.rows.front()[0]);
    marks.fkgodkand = TextOf(basket.rows.front()[1]);
  }
  const StatementResult lines =
      RunStatement(writeBack.database1, "SELECT HANDELSENR, SKICKADTILLFK, ITEMID FROM M_HANDELSE WHERE KUNDKORGNR = ?",
                   {BoundValue::Integer(kundkorgnr)});
  for (const ResultRow& row : lines.rows) {
    marks.lines.push_back({static_cast<int32_t>(row[0].AsInteger()), TextOf(row[1]), IntegerOf(row[2])});
  }
  return marks;
}

bool RestoreBasketSendMarks(const WriteBackServices& writeBack, int32_t kundkorgnr, int32_t fklopnr,
                            const BasketSendMarks& before) {
  const StatementResult basket = RunStatement(writeBack.database1,
                                              "UPDATE M_KUNDKORG SET FKLOPNR = ?, SKICKATDATUM = NULL, FKGODKAND = ? "
                                              "WHERE KUNDKORGNR = ? AND FKLOPNR = ? AND SKICKATDATUM IS NOT NULL",
                                              {OptionalInteger(before.fklopnr), OptionalText(before.fkgodkand),
                                               BoundValue::Integer(kundkorgnr), BoundValue::Integer(fklopnr)});
  // Zero rows means the basket was answered, moved to another row, or restored already, and the
  // events are then left as they are.
  if (basket.rowsAffected != 1) return false;
  // Every event read before is written back, including those the submission did not touch, which
  // simply get their own values again.
  for (const BasketSendMarks::Line& line : before.lines) {
    RunStatement(
        writeBack.database1, "UPDATE M_HANDELSE SET SKICKADTILLFK = ?, ITEMID = ? WHERE HANDELSENR = ?",
        {OptionalText(line.skickadtillfk), OptionalInteger(line.itemid), BoundValue::Integer(line.handelsenr)});
  }
  return true;
}

std::optional<int64_t> BasketReversalJournalRow(const WriteBackServices& writeBack, int32_t kundkorgnr) {
  const StatementResult result =
      RunStatement(writeBack.database2, "SELECT REV_FKLOPNR FROM M_KUNDKORG WHERE KUNDKORGNR = ?",
                   {BoundValue::Integer(kundkorgnr)});
  if (result.rows.empty()) return std::nullopt;
  return IntegerOf(result.rows.front()[0]);
}

bool TakeBackBasketReversal(const WriteBackServices& writeBack, int32_t kundkorgnr, int32_t fklopnr,
                            std::optional<int64_t> before) {
  // The UPDATE matches only an unanswered reversal still sent under fklopnr, so a second take-back
  // finds nothing.
  const StatementResult result = RunStatement(
      writeBack.database2,
      "UPDATE M_KUNDKORG SET REV_CLAIM_SKICKADDATUM = NULL, REV_FKLOPNR = ? "
      "WHERE KUNDKORGNR = ? AND REV_FKLOPNR = ? AND REV_CLAIM_SKICKADDATUM IS NOT NULL AND REV_CLAIM_SVARDATUM IS NULL",
      {OptionalInteger(before), BoundValue::Integer(kundkorgnr), BoundValue::Integer(fklopnr)});
  return result.rowsAffected == 1;
}

}  // namespace vardbro
