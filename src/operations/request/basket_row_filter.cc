#include "operations/request/basket_row_filter.h"

#include "util/text.h"

namespace vardbro {

BasketRowDecision FilterBasketRow(TNVAdoQuery& row) {
  using Verdict = BasketRowDecision::Verdict;
  const std::string fkCode = row.FieldByName("FK_KOD").AsString();
  const bool hasFkCode = !Trim(fkCode).empty();
  const bool hasDiagnosis = !Trim(row.FieldByName("diagnoskod").AsString()).empty();
  if (hasFkCode && !hasDiagnosis) {
    return {Verdict::Refuse,
            Reply::Error("Terapikoden " + fkCode + " måste ha en diagnoskod vald för att skickas till Försäkringskassan")};
  }
  const TField baseAmount = row.FieldByName("grundbelopp");
  const bool paysSomething = baseAmount.IsNull() || baseAmount.AsCurrency() > Currency{};
  const bool hasSubsidyList = !row.FieldByName("SUBNAMN").IsNull();
  if (hasFkCode && hasDiagnosis && paysSomething && hasSubsidyList) return {Verdict::Include, Reply::None()};
  return {Verdict::Exclude, Reply::None()};
}

}  // namespace vardbro
