/*
 * Runs by hand, on one connection, the statements that applying one approved submission answer
 * takes, so their cost can be timed without the engine. The constructor opens the connection and
 * reads, once, the account template's rows for approved cash-desk claims and clinic 1's two unit
 * codes. Apply reuses them for every answer. Apply runs all its statements inside one Transaction
 * and reaches Commit only after the last one, so an exception from any step leaves the answer
 * uncommitted. AddDirectAnswerCounter has to run before the first Apply.
 */
#include "fetch_bench/direct_apply.h"

#include <stdexcept>

#include "claims_bench/bench_baskets.h"
#include "db/odbc/transaction.h"
#include "db/query/statement_runner.h"
#include "fetch_bench/sent_baskets.h"

namespace vardbro::fetch_bench {

namespace {

// Used twice: to pick the account template in the constructor, and as HANDELSEID on every voucher
// row that Apply writes.
constexpr int kApprovedCashDeskClaim = 1;  // the bookkeeping's transaction kind
constexpr int kSubmitProcessed = 2007;     // the journal's code of an applied submission answer
// Written as RIKTNING on the FKMESSAGES row that keeps the journal's previous text before Apply
// replaces it.
constexpr int kArchivedByAnswer = 2;

// The basket's CLAIMAMOUNT and every voucher row get this one value, in units of 1/10000:
// 65,400,000 stands for 6540.00, the amount the queued answer carries as text.
BoundValue Amount() { return {ParamType::Currency, FieldValue::Money(Currency{kApprovedAmountUnits})}; }

}  // namespace

// Apply draws its numbers from this row. Without it, Apply's UPDATE finds no row and rows.at(0)
// throws. With the counter at 1000000, the first Apply stores answer number 1000001.
void AddDirectAnswerCounter(testing::TestDatabase& database) {
  database.Execute("INSERT INTO FIELDCOUNTERS (TABLENAME, FIELDNAME, COUNTER) VALUES ('BENCH', 'SVARNR', 1000000)");
}

DirectApply::DirectApply(const std::string& connectionString) {
  connection_.Open(connectionString);
  // The rows come in SUMMANR order, which fixes the BOKFORINGRAD numbers 1, 2, … that Apply gives
  // the voucher rows. The first row's first column becomes the voucher header's text.
  const StatementResult rows = RunStatement(
      connection_,
      "SELECT BHK.BESKRIVNING, KP.KONTO, BHM.DEBETORKREDIT, MP.MOTPART, KP.BESKRIVNING, BHM.SUMMANR "
      "FROM M_BOKFHANDELSE_KUND_RT AS BHK "
      "JOIN M_BOKFHANDELSE_KONTERINGMALL_RT BHKM ON BHKM.BOKFHANDELSE_KUND_ID = BHK.BOKFHANDELSE_KUND_ID "
      "JOIN M_BOKFHANDELSE_KONTERINGMALLRAD_RT AS BHM ON BHKM.BOKFHANDELSE_MALL_ID = BHM.BOKFHANDELSE_MALL_ID "
      "JOIN M_KONTOPLAN_RT AS KP ON BHM.KONTONR = KP.KONTOPLAN_ID "
      "LEFT OUTER JOIN M_MOTPART_RT AS MP ON BHKM.MOTPART_ID = MP.MOTPART_ID "
      "WHERE BHK.BOKFHANDELSE_KUND_ID = ? ORDER BY BHM.SUMMANR",
      {BoundValue::Integer(kApprovedCashDeskClaim)});
  if (rows.rows.empty()) throw std::runtime_error("the demo clinic has no account template for approved claims");
  voucherText_ = rows.rows[0][0].AsString();
  for (const ResultRow& row : rows.rows) {
    voucherRows_.push_back(
        {row[1].AsString(), row[2].AsString(), row[3].AsString(), row[4].AsString(), row[5].AsInteger()});
  }
  // Clinic 1's codes go on every voucher row as EKENHET and ANSVARSENHET. at(0) throws if that
  // clinic row is missing.
  const StatementResult clinic =
      RunStatement(connection_, "SELECT KORTKOD, ANSVARSKOD FROM TRKLINIK WHERE KLINIKNR = 1", {});
  ekenhet_ = clinic.rows.at(0)[0].AsString();
  ansvarsenhet_ = clinic.rows.at(0)[1].AsString();
}

void DirectApply::Apply(int basket, const std::string& answerText) {
  const std::string requestId = RequestIdOf(basket);
  Transaction transaction(connection_);
  // Adds one and reads the result in a single statement inside the transaction, so each call
  // stores its answer under a new number.
  const int64_t svarnr =
      RunStatement(connection_,
                   "UPDATE FIELDCOUNTERS SET COUNTER = COUNTER + 1 WHERE TABLENAME = 'BENCH' AND FIELDNAME = 'SVARNR' "
                   "RETURNING COUNTER",
                   {})
          .rows.at(0)
          .at(0)
          .AsInteger();
  RunStatement(connection_,
               "INSERT INTO FKSVAR (SVARNR, MOTTAGEN, ORGNR, KLINIKID, REQUESTID, SVARSTYP, STATUS, FORSOK, SVAR) "
               "VALUES (?, CURRENT_TIMESTAMP, '5566778899', '123456', ?, 'SubmitClaimResponse.v4', 'P', 0, ?)",
               {BoundValue::Integer(svarnr), BoundValue::Text(requestId), BoundValue::Text(answerText)});

  const StatementResult journal =
      RunStatement(connection_, "SELECT FKLOPNR FROM FK WHERE REQUESTID = ?", {BoundValue::Text(requestId)});
  // Exactly one journal row per request-id is expected. None or several stops this answer before
  // anything is committed.
  if (journal.rows.size() != 1) throw std::runtime_error("no journal row for " + requestId);
  const int64_t fklopnr = journal.rows[0][0].AsInteger();
  const StatementResult cart =
      RunStatement(connection_, "SELECT KUNDKORGNR, VERIFIKATIONNR FROM M_KUNDKORG WHERE FKLOPNR = ?",
                   {BoundValue::Integer(fklopnr)});
  if (cart.rows.size() != 1) throw std::runtime_error("no basket for journal row " + std::to_string(fklopnr));
  const int64_t kundkorgnr = cart.rows[0][0].AsInteger();
  const int64_t vernr = cart.rows[0][1].AsInteger();

  // The claim id is 900000 plus the basket number, the same id ApprovedAnswerSlot puts into the
  // queued answer: basket 30010 gets 930010.
  RunStatement(connection_,
               "UPDATE M_KUNDKORG SET CLAIMID = ?, STATUS = 'A', FKGODKAND = 'T', CLAIMAMOUNT = ? WHERE KUNDKORGNR = ?",
               {BoundValue::Text(std::to_string(900000 + basket)), Amount(), BoundValue::Integer(kundkorgnr)});
  for (int item = 1; item <= claims_bench::kLinesPerBasket; ++item) {
    RunStatement(connection_,
                 "UPDATE M_HANDELSE SET STATUS = 'A', REIMBURSMENTCOMMENT = '' WHERE KUNDKORGNR = ? AND ITEMID = ?",
                 {BoundValue::Integer(kundkorgnr), BoundValue::Integer(item)});
  }

  RunStatement(connection_,
               "INSERT INTO M_BOKFORING_RT (VERIFIKATIONNR, DATUM, BESKRIVNING, AVVEM) "
               "VALUES (?, CURRENT_TIMESTAMP, ?, 'FK')",
               {BoundValue::Integer(vernr), BoundValue::Text(voucherText_)});
  int64_t rad = 0;
  for (const VoucherRow& row : voucherRows_) {
    // row.side goes into the column list, so the template's DEBETORKREDIT text decides which
    // column receives the amount.
    RunStatement(connection_,
                 "INSERT INTO M_BOKFORINGRAD_RT (VERIFIKATIONNR, BOKFORINGRAD, KONTO, " + row.side +
                     ", MOTPART, EKENHET, ANSVARSENHET, SKAPAD_DATUM, BESKRIVNING, SUMMANR, HANDELSEID) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, CURRENT_TIMESTAMP, ?, ?, ?)",
                 {BoundValue::Integer(vernr), BoundValue::Integer(++rad), BoundValue::Text(row.konto), Amount(),
                  BoundValue::Text(row.motpart), BoundValue::Text(ekenhet_), BoundValue::Text(ansvarsenhet_),
                  BoundValue::Text(row.beskrivning), BoundValue::Integer(row.summanr),
                  BoundValue::Integer(kApprovedCashDeskClaim)});
  }

  // Copies the journal's current text into FKMESSAGES before the UPDATE below overwrites it. LOPNR
  // is one more than this journal row's highest, and 1 when there is none.
  RunStatement(connection_,
               "INSERT INTO FKMESSAGES (FKLOPNR, MEDDELANDE, DATUM, REQUESTID, RIKTNING, LOPNR) "
               "SELECT FKLOPNR, FKMESSAGE, TID, REQUESTID, ?, "
               "(SELECT COALESCE(MAX(LOPNR), 0) + 1 FROM FKMESSAGES WHERE FKLOPNR = ?) FROM FK WHERE FKLOPNR = ?",
               {BoundValue::Integer(kArchivedByAnswer), BoundValue::Integer(fklopnr), BoundValue::Integer(fklopnr)});
  RunStatement(connection_, "UPDATE FK SET FKMESSAGE = 'OK:', QUICKREQUESTCOUNT = ? WHERE FKLOPNR = ?",
               {BoundValue::Integer(kSubmitProcessed), BoundValue::Integer(fklopnr)});
  // Settles only the answer this call stored, and only while it is still pending ('P').
  RunStatement(connection_,
               "UPDATE FKSVAR SET STATUS = 'A', KLAR = CURRENT_TIMESTAMP WHERE SVARNR = ? AND STATUS = 'P'",
               {BoundValue::Integer(svarnr)});
  transaction.Commit();
}

}  // namespace vardbro::fetch_bench
