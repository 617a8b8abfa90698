#include "db/journal/basket_lookups.h"

#include <exception>

namespace vardbro {

namespace {

SqlQuery& OpenWith(SqlQuery& query, std::string_view parameter, FieldValue value) {
  query.Close();
  query.ParamByName(parameter).SetValue(std::move(value));
  query.Open();
  return query;
}

}  // namespace

int64_t RoundHalfToEven(Currency amount) {
  constexpr int64_t kUnitsPerWhole = 10'000;
  int64_t whole = amount.units / kUnitsPerWhole;
  int64_t rest = amount.units % kUnitsPerWhole;
  if (rest < 0) {
    rest += kUnitsPerWhole;
    --whole;
  }
  if (rest > kUnitsPerWhole / 2 || (rest == kUnitsPerWhole / 2 && whole % 2 != 0)) ++whole;
  return whole;
}

bool KundkorgExists_RequestId(DataModule& dm, std::string_view sRequestId) {
  return !OpenWith(dm.journal.qryKundkorgExist_RequestId, "requestid", FieldValue::Text(std::string(sRequestId)))
              .IsEmpty();
}

bool KundkorgExists_FKLopNr(DataModule& dm, int32_t iFKLopNr) {
  return !OpenWith(dm.journal.ADOQCheck_If_Fklopnr_In_M_kunkorg, "FKLOPNR", FieldValue::Integer(iFKLopNr)).IsEmpty();
}

int32_t GetKundkorgNrFromFKLopNr(DataModule& dm, int32_t fklopnr) {
  SqlQuery& query = OpenWith(dm.journal.ADOQKundkorgNr, "FKLOPNR", FieldValue::Integer(fklopnr));
  return query.IsEmpty() ? 0 : static_cast<int32_t>(query.FieldByName("KUNDKORGNR").AsInteger());
}

bool Kundkorg_ClaimAmountIsSet(DataModule& dm, int32_t fklopnr) {
  try {
    SqlQuery& query = OpenWith(dm.journal.qryKundkorgClaimAmount, "FKLopNr", FieldValue::Integer(fklopnr));
    return !query.IsEmpty() && RoundHalfToEven(query.FieldByName("ClaimAmount").AsCurrency()) > 0;
  } catch (const std::exception& error) {
    dm.LogError(std::string("Error in Kundkorg_ClaimAmountIsSet: ") + error.what(), "GeneralError_");
    return false;
  }
}

}  // namespace vardbro
