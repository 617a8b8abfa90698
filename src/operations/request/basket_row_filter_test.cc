#include "operations/request/basket_row_filter.h"

#include <gtest/gtest.h>

#include "operations/request/literal_row_suite.h"

namespace vardbro {
namespace {

using Verdict = BasketRowDecision::Verdict;

class BasketRowFilterTest : public testing::LiteralRowSuite {
 protected:
  BasketRowDecision Decide(const std::string& diagnosis, const std::string& fkCode, const std::string& baseAmount,
                           const std::string& subsidyList) {
    return FilterBasketRow(Row("SELECT " + diagnosis + " AS diagnoskod, " + fkCode + " AS FK_KOD, CAST(" +
                               baseAmount + " AS decimal(10,2)) AS grundbelopp, " + subsidyList + " AS SUBNAMN"));
  }
};

TEST_F(BasketRowFilterTest, OnlyRowsWithCodeDiagnosisAmountAndSubsidyListGoToFK) {
  struct Case {
    const char* diagnosis;
    const char* fkCode;
    const char* baseAmount;
    const char* subsidyList;
    Verdict verdict;
  } cases[] = {
      {"'3041'", "'301'", "650", "'Statligt tandvårdsstöd'", Verdict::Include},
      {"'3041'", "'301'", "NULL", "'Statligt tandvårdsstöd'", Verdict::Include},  // no base amount: still paid
      {"'3041'", "'301'", "0", "'Statligt tandvårdsstöd'", Verdict::Exclude},
      {"'3041'", "'301'", "-10", "'Statligt tandvårdsstöd'", Verdict::Exclude},
      {"'3041'", "'301'", "650", "NULL", Verdict::Exclude},                    // no subsidy list
      {"'3041'", "''", "650", "'Statligt tandvårdsstöd'", Verdict::Exclude},   // not an FK treatment
      {"NULL", "NULL", "650", "'Statligt tandvårdsstöd'", Verdict::Exclude},
      {"'3041'", "' '", "650", "'x'", Verdict::Exclude},
  };
  for (const Case& c : cases) {
    const BasketRowDecision decision = Decide(c.diagnosis, c.fkCode, c.baseAmount, c.subsidyList);
    EXPECT_EQ(decision.verdict, c.verdict) << c.diagnosis << " " << c.fkCode << " " << c.baseAmount;
    EXPECT_EQ(decision.refusal.WireText(), "");
  }
}

TEST_F(BasketRowFilterTest, AnFKTreatmentWithoutDiagnosisStopsTheBasket) {
  for (const char* diagnosis : {"NULL", "''", "'  '"}) {
    const BasketRowDecision decision = Decide(diagnosis, "'301'", "0", "NULL");
    EXPECT_EQ(decision.verdict, Verdict::Refuse) << diagnosis;
    EXPECT_EQ(decision.refusal.WireText(),
              "ERROR: Terapikoden 301 måste ha en diagnoskod vald för att skickas till Försäkringskassan");
  }
}

}  // namespace
}  // namespace vardbro
