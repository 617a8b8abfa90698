/*
 * Submits one basket as the claim command would, on two connections of its own. marks_ reads the
 * basket and marks its events inside a transaction. journal_ draws a journal number, records the
 * FK row, and writes the reply back in a second transaction after the agency answers. The marks
 * transaction is committed only after the write-back, so it stays open across the agency post.
 */
#include "claims_bench/floor_submission.h"

#include <atomic>
#include <stdexcept>

#include "claims_bench/bench_baskets.h"
#include "db/odbc/transaction.h"

namespace vardbro::claims_bench {

namespace {

constexpr std::string_view kFloorCounter = "WHERE TABLENAME = 'BENCH' AND FIELDNAME = 'FLOOR_LOPNR'";

// The counter is shared by every submitter in the process and padded to 12 digits, so call 7 ends
// in 000000000007.
std::string NextRequestId() {
  static std::atomic<int64_t> counter{0};
  const std::string digits = std::to_string(++counter);
  return "5e0c8a52-0000-4000-8000-" + std::string(12 - digits.size(), '0') + digits;
}

}  // namespace

void AddFloorCounter(testing::TestDatabase& database) {
  // Seeds the counter that NewJournalRow draws from, so the first journal number is 1000001.
  database.Execute(
      "INSERT INTO FIELDCOUNTERS (TABLENAME, FIELDNAME, COUNTER) VALUES ('BENCH', 'FLOOR_LOPNR', 1000000)");
}

FloorSubmission::FloorSubmission(const FloorPlan& plan) : plan_(plan), agency_(plan.agency) {
  marks_.Open(plan.connectionString);
  journal_.Open(plan.connectionString);
}

int64_t FloorSubmission::NewJournalRow(const std::string& requestId) {
  // The UPDATE with RETURNING raises and reads the counter in one statement under the row's lock,
  // so concurrent clients draw distinct numbers.
  const StatementResult drawn = RunStatement(
      journal_, "UPDATE FIELDCOUNTERS SET COUNTER = COUNTER + 1 " + std::string(kFloorCounter) + " RETURNING COUNTER",
      {});
  const int64_t number = drawn.rows.at(0).at(0).AsInteger();
  RunStatement(journal_,
               "INSERT INTO FK (FKLOPNR, REQUESTID, TID, KLINIKNR, QUICKREQUESTCOUNT) VALUES (?, ?, CURRENT_TIMESTAMP, "
               "1, 0)",
               {BoundValue::Integer(number), BoundValue::Text(requestId)});
  return number;
}

std::string FloorSubmission::Submit(int basket) {
  const StatementResult lines = RunStatement(marks_, plan_.basket.Text(), plan_.basket.ValuesFor(basket));
  // A wrong line count is returned as the failure text, which RunConcurrently tallies, before
  // anything is written.
  if (lines.rows.size() != kLinesPerBasket) {
    return "the basket query gave " + std::to_string(lines.rows.size()) + " lines";
  }
  const size_t treatment = ColumnIndex(lines, "uniknr");
  const size_t code = ColumnIndex(lines, "fk_kod");
  const size_t patient = ColumnIndex(lines, "patientnr");

  Transaction marks(marks_);
  std::string codes;
  for (size_t item = 0; item < lines.rows.size(); ++item) {
    const ResultRow& line = lines.rows[item];
    RunStatement(marks_, "UPDATE M_HANDELSE SET SKICKADTILLFK = 'T', ITEMID = ? WHERE TERAPINR = ? AND KUNDKORGNR = ?",
                 {BoundValue::Integer(static_cast<int64_t>(item) + 1), BoundValue::Integer(line[treatment].AsInteger()),
                  BoundValue::Integer(basket)});
    // The codes are joined with commas in line order and later stored in FK.TERAPIER.
    codes += (codes.empty() ? "" : ",") + line[code].AsString();
  }

  const std::string requestId = NextRequestId();
  const int64_t number = NewJournalRow(requestId);
  std::string envelope = plan_.envelope;
  envelope.replace(envelope.find(kRequestIdMark), kRequestIdMark.size(), requestId);
  agency_.Post(plan_.soapAction, envelope);

  Transaction writeBack(journal_);
  // Runs before the FK update below, so the FKMESSAGE it copies is the one in the row as
  // NewJournalRow inserted it.
  RunStatement(journal_,
               "INSERT INTO FKMESSAGES (FKLOPNR, MEDDELANDE, DATUM, REQUESTID, RIKTNING, LOPNR) "
               "SELECT FKLOPNR, FKMESSAGE, TID, REQUESTID, 1, 1 FROM FK WHERE FKLOPNR = ?",
               {BoundValue::Integer(number)});
  RunStatement(
      journal_, "UPDATE FK SET FKMESSAGE = 'OK:', PATIENTNR = ?, TERAPIER = ? WHERE FKLOPNR = ?",
      {BoundValue::Integer(lines.rows[0][patient].AsInteger()), BoundValue::Text(codes), BoundValue::Integer(number)});
  RunStatement(journal_,
               "UPDATE M_KUNDKORG SET FKLOPNR = ?, SKICKATDATUM = CURRENT_TIMESTAMP, FKGODKAND = NULL "
               "WHERE KUNDKORGNR = ?",
               {BoundValue::Integer(number), BoundValue::Integer(basket)});
  writeBack.Commit();
  marks.Commit();
  return "";
}

}  // namespace vardbro::claims_bench
