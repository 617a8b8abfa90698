/*
 * Gives one verdict per basket line. The refusal check comes before any other, so a coded row
 * without a diagnosis stops the basket even when its amount or missing subsidy list would have
 * excluded it.
 */
#include "operations/request/basket_row_filter.h"

#include "util/text.h"

namespace vardbro {

BasketRowDecision FilterBasketRow(const BasketLine& line) {
  using Verdict = BasketRowDecision::Verdict;
  const bool hasFkCode = !Trim(line.fkCode).empty();
  const bool hasDiagnosis = !Trim(line.diagnosis).empty();
  if (hasFkCode && !hasDiagnosis) {
    return {Verdict::Refuse, Reply::Error("Terapikoden " + line.fkCode +
                                          " måste ha en diagnoskod vald för att skickas till Försäkringskassan")};
  }
  // An absent grundbelopp counts as paying; Currency{} is zero, so 0 and negative amounts do not
  // pay.
  const bool paysSomething = !line.baseAmount || *line.baseAmount > Currency{};
  if (hasFkCode && hasDiagnosis && paysSomething && line.hasSubsidyList) return {Verdict::Include, Reply::None()};
  return {Verdict::Exclude, Reply::None()};
}

}  // namespace vardbro
