/*
 * Small reads from the practice tables that a posting needs: a voucher's desk, the clinic's units,
 * the number of a sum name, and the account an earlier row of the voucher used for a sum. Each
 * catches its own exceptions and answers a fallback (-1, an empty string, or the record left as it
 * was), so a failed lookup never stops a posting. GetKassanr and GetEkenhet write database error
 * entries; the two sum lookups report to the operator.
 */
#include "bookkeeping/booking_lookups.h"

#include <exception>

#include "bookkeeping/booking_log.h"
#include "db/query/nv_ado_query.h"

namespace vardbro {

namespace {

// The KASSANR of the first row of a voucher's rows in `table`, 0 when none.
int64_t FirstKassanr(Connection& connection, const char* table, int32_t vernr) {
  SqlQuery query(connection, {std::string("SELECT KASSANR FROM ") + table + " WHERE VERIFIKATIONNR=:vernr"});
  query.ParamByName("vernr").SetAsInteger(vernr);
  query.Open();
  // A voucher whose rows exist but carry KASSANR 0 reads the same as a voucher with no rows.
  return query.IsEmpty() ? 0 : query.FieldByName("KASSANR").AsInteger();
}

}  // namespace

int32_t GetKassanr(const BookkeepingServices& bookkeeping, Connection& connection, int32_t vernr) {
  try {
    int64_t kassanr = FirstKassanr(connection, "M_VERIFIKATION", vernr);
    // Example: voucher 100 with KASSANR 0 and an M_HANDELSE row for desk 6 gives 6.
    if (kassanr == 0) kassanr = FirstKassanr(connection, "M_HANDELSE", vernr);
    // 0 becomes -1 so that FindAccountTemplate takes its no-desk branch.
    return kassanr == 0 ? -1 : static_cast<int32_t>(kassanr);
  } catch (const std::exception& error) {
    LogBookingError(
        bookkeeping,
        "Det gick inte att hämta kassanummer för verifikationnummer. " + std::to_string(vernr) + " " + error.what(),
        "GetKassanr");
    return -1;
  }
}

void GetEkenhet(const BookkeepingServices& bookkeeping, Connection& connection, int32_t kliniknr,
                PostingRecord& kontering) {
  try {
    SqlQuery query(connection, {"SELECT ANSVARSKOD, KORTKOD FROM TRKLINIK WHERE KLINIKNR = :kliniknr"});
    query.ParamByName("kliniknr").SetAsInteger(kliniknr);
    query.Open();
    // With no clinic row the function returns before touching the record, so both units keep their
    // earlier values.
    if (query.IsEmpty()) return;
    kontering.ansvarsenhet = query.FieldByName("ANSVARSKOD").AsString();
    kontering.ekenhet = query.FieldByName("KORTKOD").AsString();
  } catch (const std::exception& error) {
    LogBookingError(bookkeeping, std::string("Det gick inte att hämta ekonomienhet till bokföringen.") + error.what(),
                    "GetEkenhet");
  }
}

int32_t GetSummaNr(const BookkeepingServices& bookkeeping, Connection& connection, std::string_view summanamn) {
  try {
    SqlQuery query(connection, {"SELECT * from M_BOKFSUMMOR_RT ", "WHERE SUMMANAMN = :summanamn"});
    // The name is compared with =, so the % signs in names such as %FK Ersättning% are literal
    // characters, not wildcards.
    query.ParamByName("summanamn").SetDataType(ParamType::Text);
    query.ParamByName("summanamn").SetAsString(std::string(summanamn));
    query.Open();
    return query.IsEmpty() ? -1 : static_cast<int32_t>(query.FieldByName("BOKFSUMMOR_ID").AsInteger());
  } catch (const std::exception& error) {
    ReportToOperator(bookkeeping,
                     "Det gick inte att hämta konto för summan " + std::string(summanamn) + "\r\r" + error.what());
    return -1;
  }
}

std::string GetKontoForSumma(const BookkeepingServices& bookkeeping, Connection& connection, int32_t vernr,
                             int32_t summanr) {
  try {
    SqlQuery query(connection,
                   {"SELECT * from M_BOKFORINGRAD_RT ", "WHERE VERIFIKATIONNR = :vernr", "AND SUMMANR = :summanr"});
    query.ParamByName("vernr").SetAsInteger(vernr);
    query.ParamByName("summanr").SetAsInteger(summanr);
    query.Open();
    return query.FieldByName("KONTO").AsString();
  } catch (const std::exception& error) {
    ReportToOperator(bookkeeping, "Det gick inte att hämta konto för summanummer " + std::to_string(summanr) + "\r\r" +
                                      error.what());
    return {};
  }
}

}  // namespace vardbro
