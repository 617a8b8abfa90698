/*
 * Runs FillPlanTreatment end to end on the demo clinic's plan 6001. Plan rows come from
 * ReadPlanVisitRows for a date window, and each row's price-list row comes from ReadPlanPrice. The
 * fixture extends two price periods so the visits can be priced. DateTheSecondVisit moves the
 * later visit out of the default window. The tests cover prices and dates, a code whose list time
 * is 0 or NULL, alternatives linked through FKKOPPLINGAR, and the element limit.
 */
#include "operations/request/plan_treatment.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "db/sources/treatment_plan_sources.h"
#include "operations/request/treatment_element_texts.h"
#include "operations/request/treatment_list.h"
#include "support/data_module_harness.h"
#include "tanden/model/elements.h"

namespace vardbro {
namespace {

using testing::Elements;

// The default window starts and ends on this date, so only the first visit's rows are read.
constexpr DateTimeValue kFirstVisit{{2027, 1, 12, 0, 0, 0}, 0};

PlanElementOptions Options(bool wholePlanPass, bool ownPrice, bool checkAlternative) {
  PlanElementOptions options;
  options.wholePlanPass = wholePlanPass;
  options.ownPrice = ownPrice;
  options.checkAlternative = checkAlternative;
  return options;
}

// Karin's plan 6001 in the demo clinic (plan date 2026-11-16): examination
// 8001 (45 min) and a crown on 35 (8002, 90 min) at the first visit on
// 2027-01-12, a crown on 37 (8003) at an undated second visit. The clinic's
// prices (1050 kr for 45 min, 8200 kr for 90 min) are extended into 2027.
class PlanTreatmentTest : public testing::DemoClinicTest {
 protected:
  void SetUp() override {
    DemoClinicTest::SetUp();
    // This lets ReadPlanPrice find rows for the visit dates. Without them, price.value() in Fill
    // throws std::bad_optional_access.
    database_->Execute("UPDATE PRISPERIOD SET GILTIGTILL = '2027-12-31' WHERE PRISPERIODNR IN (1, 2)");
  }

  // Fills an element from each treatment row of the window [from, to], each
  // priced on its visit's date (the plan's date when it has none).
  template <class Request>
  std::vector<PlanElementResult> Fill(Request& request, const PlanElementOptions& options,
                                      const DateTimeValue& from = kFirstVisit, const DateTimeValue& to = kFirstVisit) {
    DatabaseClaimLookups lookups(*module_);
    std::vector<PlanElementResult> results;
    for (const PlanLine& line : ReadPlanVisitRows(*module_, from, to, "6001", "5003", "1002").lines) {
      // Prices on the visit's date, otherwise the plan's, otherwise a default date.
      const DateTimeValue date = line.visitDate.value_or(line.planDate.value_or(DateTimeValue{}));
      const std::optional<PlanPrice> price = ReadPlanPrice(*module_, line.uniknr, line.kliniknr, date);
      results.push_back(FillPlanTreatment(lookups, line, price.value(), request, options));
    }
    return results;
  }

  // Dates the second visit after the first, which puts its row outside the default one-day window.
  void DateTheSecondVisit() { database_->Execute("UPDATE TPTILLFALLE SET DATUM = '2027-02-02' WHERE TILLFALLENR = 2"); }
};

TEST_F(PlanTreatmentTest, EachTreatmentOfTheVisitIsPricedByItsTime) {
  DateTheSecondVisit();
  // The crown's referral then shows as T in the v4 claim.
  database_->Execute("UPDATE TPTERAPI SET REFERRAL = 'T' WHERE UNIKNR = 8002");
  tanden::ValidateClaimRequestV4 request;
  Fill(request, Options(false, false, true));
  // The examination gets 1050 for 45 of 45 minutes and the crown gets 8200 for 90 of 90 minutes.
  EXPECT_EQ(Elements(request), (std::vector<std::string>{"1|1011|101||NA|NA|1050|F", "2|3041|801||35|35|8200|T"}));
  EXPECT_EQ(request.date, (tanden::Date{2027, 1, 12}));

  // A whole-plan pass dates the claim by the plan.
  tanden::ValidateClaimRequestV3 wholePlan;
  const DateTimeValue start{{2008, 1, 1, 0, 0, 0}, 0};
  const DateTimeValue end{{2050, 1, 1, 0, 0, 0}, 0};
  // The wide window reads all three rows, including the later visit. The v3 claim shows "-" in the
  // referral field.
  Fill(wholePlan, Options(true, false, true), start, end);
  EXPECT_EQ(Elements(wholePlan), (std::vector<std::string>{"1|1011|101||NA|NA|1050|-", "2|3041|801||35|35|8200|-",
                                                           "3|3041|801||37|37|8200|-"}));
  EXPECT_EQ(wholePlan.date, (tanden::Date{2026, 11, 16}));

  // A pre-assessment has no claim date and no referral.
  tanden::PreAssessmentClaimRequestV4 preAssessment;
  Fill(preAssessment, Options(false, false, false));
  EXPECT_EQ(Elements(preAssessment), (std::vector<std::string>{"1|1011|101||NA|NA|1050", "2|3041|801||35|35|8200"}));
}

TEST_F(PlanTreatmentTest, ThePriceIsTheListPriceForTheTreatmentsShareOfTheTimeLessTheLabsShare) {
  DateTheSecondVisit();
  // The examination now costs 850 for 60 list minutes and takes 30 minutes.
  database_->Execute(
      "UPDATE TERAPIPRIS SET PRIS = 850, ANTAL_MIN = 60 WHERE PRISPERIODNR = 2 AND TERAPIKOD = '101';"
      "UPDATE TPTERAPI SET ANTAL_MIN = 30 WHERE UNIKNR = 8001");
  struct Case {
    const char* change;
    bool ownPrice;
    const char* price;
  } cases[] = {
      {"", false, "425"},                                                       // 850 kr for 60 min, 30 min taken
      {"UPDATE TPTERAPI SET EGETPRIS = 500 WHERE UNIKNR = 8001", true, "250"},  // the plan's own price
      {"UPDATE TPTERAPI SET LTBELOPP = 900 WHERE UNIKNR = 8001", false, "0"},   // the lab takes more than all
      {"UPDATE TPTERAPI SET LTBELOPP = 849, ANTAL_MIN = 5 WHERE UNIKNR = 8001", false, "0"},   // 0.083… kr
      {"UPDATE TPTERAPI SET LTBELOPP = 838, ANTAL_MIN = 15 WHERE UNIKNR = 8001", false, "3"},  // 3 kr
      {"UPDATE TPTERAPI SET LTBELOPP = 840, ANTAL_MIN = 15 WHERE UNIKNR = 8001", false, "2"},  // 2.5 → 2
      {"UPDATE TPTERAPI SET LTBELOPP = 836, ANTAL_MIN = 15 WHERE UNIKNR = 8001", false, "4"},  // 3.5 → 4
  };
  // Each case's UPDATE stays in place for the cases after it. Each row gives minutes × (price −
  // lab share) ÷ 60: 15 × (850 − 838) ÷ 60 = 3, 15 × 10 ÷ 60 = 2.5 → 2, 15 × 14 ÷ 60 = 3.5 → 4,
  // and 5 × 1 ÷ 60 ≈ 0.083 → 0. The EGETPRIS of 500 left behind is ignored once ownPrice is false.
  for (const Case& c : cases) {
    if (*c.change != '\0') database_->Execute(c.change);
    tanden::ValidateClaimRequestV3 request;
    Fill(request, Options(false, c.ownPrice, false));
    ASSERT_FALSE(request.treatment.empty());
    // The first element is the examination, row 8001.
    EXPECT_EQ(request.treatment.front().price.Text(), c.price) << c.change;
  }
}

TEST_F(PlanTreatmentTest, ACodeWithoutTimeInThePriceListCannotBePriced) {
  DateTheSecondVisit();
  // A time of 0 and a NULL time must both be refused.
  for (const char* time : {"0", "NULL"}) {
    database_->Execute(std::string("UPDATE TERAPIPRIS SET ANTAL_MIN = ") + time + " WHERE TERAPIKOD = '801'");
    tanden::ValidateClaimRequestV3 request;
    try {
      Fill(request, Options(false, false, false));
      FAIL() << "priced with ANTALMIN " << time;
    } catch (const std::runtime_error& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find("terapikoden 801 på klinik 1"), std::string::npos) << message;
    }
    // Elements filled before the throw stay in the request.
    EXPECT_EQ(request.treatment.size(), 1u);  // the examination before it
  }
}

TEST_F(PlanTreatmentTest, AnAlternativeTreatmentNeedsALinkedCodeWhenChecked) {
  DateTheSecondVisit();
  // Marks the crown as an alternative while no link exists for 3041/801.
  database_->Execute("UPDATE TPTERAPI SET ALTKOD = 'T' WHERE UNIKNR = 8002");
  tanden::ValidateClaimRequestV3 checked;
  EXPECT_EQ(Fill(checked, Options(false, false, true)),
            (std::vector<PlanElementResult>{PlanElementResult::Filled, PlanElementResult::WrongAlternative}));
  EXPECT_EQ(checked.treatment.size(), 1u);

  tanden::PreAssessmentClaimRequestV3 unchecked;
  Fill(unchecked, Options(false, false, false));
  // Unchecked, 801 stays as the alternate and the treatment is empty.
  EXPECT_EQ(Elements(unchecked).back(), "2|3041||801|35|35|8200");

  // A link in price period 2 makes 802 the crown's treatment.
  database_->Execute(
      "INSERT INTO FKKOPPLINGAR (PRISPERIODNR, DIAGNOSKOD, ALTERNATIVKOD, TERAPIKOD) VALUES (2, '3041', '801', '802')");
  tanden::ValidateClaimRequestV4 linked;
  EXPECT_EQ(Fill(linked, Options(false, false, true)),
            (std::vector<PlanElementResult>{PlanElementResult::Filled, PlanElementResult::Filled}));
  EXPECT_EQ(Elements(linked).back(), "2|3041|802|801|35|35|8200|F");
}

TEST_F(PlanTreatmentTest, AHundredAndFirstTreatmentIsRefused) {
  DateTheSecondVisit();
  tanden::ValidateClaimRequestV3 request;
  // Fills the request to the limit with default elements before any row is read.
  request.treatment.resize(kMaxTreatmentElements);
  EXPECT_THROW(Fill(request, Options(false, false, false)), TooManyTreatments);
  // The throw leaves the size at the limit, so nothing is added.
  EXPECT_EQ(request.treatment.size(), kMaxTreatmentElements);
}

}  // namespace
}  // namespace vardbro
