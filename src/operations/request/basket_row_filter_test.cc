/*
 * Checks FilterBasketRow case by case: a table of include and exclude verdicts, each without a
 * refusal text, and the refusal of an FK code without a diagnosis.
 */
#include "operations/request/basket_row_filter.h"

#include <gtest/gtest.h>

namespace vardbro {
namespace {

using Verdict = BasketRowDecision::Verdict;

BasketLine Line(const char* diagnosis, const char* fkCode, std::optional<int64_t> baseKronor, bool subsidyList) {
  BasketLine line;
  line.diagnosis = diagnosis;
  line.fkCode = fkCode;
  // Kronor become Currency units at ten-thousandths, so 650 kronor is 6,500,000 units.
  if (baseKronor) line.baseAmount = Currency{*baseKronor * 10000};
  line.hasSubsidyList = subsidyList;
  return line;
}

TEST(BasketRowFilterTest, OnlyRowsWithCodeDiagnosisAmountAndSubsidyListGoToFK) {
  struct Case {
    const char* diagnosis;
    const char* fkCode;
    std::optional<int64_t> baseAmount;
    bool subsidyList;
    Verdict verdict;
  } cases[] = {
      {"3041", "301", 650, true, Verdict::Include},
      {"3041", "301", std::nullopt, true, Verdict::Include},  // no base amount: still paid
      {"3041", "301", 0, true, Verdict::Exclude},
      {"3041", "301", -10, true, Verdict::Exclude},
      {"3041", "301", 650, false, Verdict::Exclude},  // no subsidy list
      {"3041", "", 650, true, Verdict::Exclude},      // not an FK treatment
      {"", "", 650, true, Verdict::Exclude},
      {"3041", " ", 650, true, Verdict::Exclude},
  };
  for (const Case& c : cases) {
    const BasketRowDecision decision = FilterBasketRow(Line(c.diagnosis, c.fkCode, c.baseAmount, c.subsidyList));
    // A failure message prints the diagnosis, code and amount, with -1 standing for an absent
    // amount.
    EXPECT_EQ(decision.verdict, c.verdict) << c.diagnosis << " " << c.fkCode << " " << c.baseAmount.value_or(-1);
    // Include and Exclude both carry Reply::None, whose wire text is empty.
    EXPECT_EQ(decision.refusal.WireText(), "");
  }
}

TEST(BasketRowFilterTest, AnFKTreatmentWithoutDiagnosisStopsTheBasket) {
  for (const char* diagnosis : {"", "  "}) {
    // Amount 0 and no subsidy list alone would exclude the row, yet the refusal still wins; a
    // diagnosis of spaces counts as none.
    const BasketRowDecision decision = FilterBasketRow(Line(diagnosis, "301", 0, false));
    EXPECT_EQ(decision.verdict, Verdict::Refuse) << diagnosis;
    EXPECT_EQ(decision.refusal.WireText(),
              "ERROR: Terapikoden 301 måste ha en diagnoskod vald för att skickas till Försäkringskassan");
  }
}

}  // namespace
}  // namespace vardbro
