/*
 * Answers questions about a basket by reopening the shared queries held in dm.journal with one
 * parameter each, and rounds currency amounts halves to even.
 */
#include "db/journal/basket_lookups.h"

#include <exception>

namespace vardbro {

namespace {

// The query is closed first, so the parameter can be changed and the shared query reused. The
// returned reference stays valid until the next reopen of the same query.
SqlQuery& OpenWith(SqlQuery& query, std::string_view parameter, FieldValue value) {
  query.Close();
  query.ParamByName(parameter).SetValue(std::move(value));
  query.Open();
  return query;
}

}  // namespace

// Works on units of 1/10000, that is, four decimal places. For example, 25000 rounds to 2, 35000
// to 4, and -25000 to -2.
int64_t RoundHalfToEven(Currency amount) {
  constexpr int64_t kUnitsPerWhole = 10'000;
  int64_t whole = amount.units / kUnitsPerWhole;
  int64_t rest = amount.units % kUnitsPerWhole;
  // C++ division truncates toward zero, so a negative remainder is moved up into 0..9999. For
  // -25000 this gives whole -3 and rest 5000, and since -3 is odd the result rounds to -2.
  if (rest < 0) {
    rest += kUnitsPerWhole;
    --whole;
  }
  if (rest > kUnitsPerWhole / 2 || (rest == kUnitsPerWhole / 2 && whole % 2 != 0)) ++whole;
  return whole;
}

bool BasketExistsForRequest(DataModule& dm, std::string_view requestId) {
  return !OpenWith(dm.journal.basketOfRequest, "requestid", FieldValue::Text(std::string(requestId))).IsEmpty();
}

bool BasketExistsForJournalRow(DataModule& dm, int32_t journalRow) {
  return !OpenWith(dm.journal.basketsOfJournalRow, "FKLOPNR", FieldValue::Integer(journalRow)).IsEmpty();
}

int32_t BasketNumberOfJournalRow(DataModule& dm, int32_t fklopnr) {
  SqlQuery& query = OpenWith(dm.journal.basketNumberOfJournalRow, "FKLOPNR", FieldValue::Integer(fklopnr));
  return query.IsEmpty() ? 0 : static_cast<int32_t>(query.FieldByName("KUNDKORGNR").AsInteger());
}

bool BasketClaimAmountIsSet(DataModule& dm, int32_t fklopnr) {
  try {
    SqlQuery& query = OpenWith(dm.journal.basketClaimAmount, "FKLopNr", FieldValue::Integer(fklopnr));
    // An amount of 0.5 rounds to 0 and reports false, while 1.5 rounds to 2 and reports true.
    return !query.IsEmpty() && RoundHalfToEven(query.FieldByName("ClaimAmount").AsCurrency()) > 0;
  } catch (const std::exception& error) {
    dm.LogError(std::string("Error in Kundkorg_ClaimAmountIsSet: ") + error.what(), "GeneralError_");
    return false;
  }
}

}  // namespace vardbro
