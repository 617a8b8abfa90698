/*
 * Tests FillPlanTreatment and PriceBasisOf on single rows against in-memory TableLookups, with no
 * database. The tests check which date the request gets, how an alternative code with or without a
 * link is handled, and when the own price or the subsidy applies. Elements renders each element as
 * pipe-separated text: item id, diagnosis, treatment, alternate, tooth, position and price. Claims
 * add a last field for the referral.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "operations/request/plan_treatment.h"
#include "operations/request/table_lookups.h"
#include "operations/request/treatment_element_texts.h"
#include "tanden/model/elements.h"

namespace vardbro {
namespace {

using testing::Elements;
using testing::TableLookups;

// Only 801 for diagnosis 3041 links to a code.
TableLookups Links() {
  // Keys are diagnosis/alternative code and the value is the linked code. Any other pair links to
  // nothing.
  TableLookups lookups;
  lookups.links = {{"3041/801", "802"}};
  return lookups;
}

// An alternative treatment taking 90 minutes at place 75 of clinic 1. The expected texts show it
// as 35 in both the tooth and the position fields.
PlanLine PlanRow(std::optional<DateTimeValue> visit, std::optional<DateTimeValue> plan) {
  PlanLine line;
  line.uniknr = 8002;
  line.uniknrText = "8002";
  line.diagnosis = "3041";
  line.visitDate = visit;
  line.planDate = plan;
  line.kliniknr = 1;
  line.alternative = true;
  line.place.toothName = "75";
  line.place.toothPosition = "75";
  // 90 of the list's 90 minutes passes the clinic price of 8200 through unchanged.
  line.minutes = *ParseCurrency("90");
  return line;
}

// A positive reference price plus an automatic amount allows the subsidy. Which bases apply then
// depends only on the row's own price.
PlanPrice ListPrice(const char* fkCode) {
  return {.fkCode = fkCode,
          .listMinutes = *ParseCurrency("90"),
          .clinicPrice = *ParseCurrency("8200"),
          .labShare = {},
          .referencePrice = ParseCurrency("8000"),
          .hasAutomaticAmount = true,
          .hasManualAmount = false,
          .hasSubsidyList = true,
          .hasOwnList = false};
}

TEST(PlanElementMappingTest, TheDateOfAnElementIsThePassesThenTheVisitsThenTheGivenOrThePlans) {
  const DateTimeValue visit{{2027, 1, 12, 0, 0, 0}, 0};
  const DateTimeValue plan{{2026, 11, 16, 0, 0, 0}, 0};
  const DateTimeValue today{{2026, 12, 14, 0, 0, 0}, 0};
  struct Case {
    std::optional<DateTimeValue> visit;
    std::optional<DateTimeValue> plan;
    bool wholePlan;
    std::optional<DateTimeValue> undated;
    tanden::Date expected;
  } cases[] = {
      {visit, plan, false, std::nullopt, {2027, 1, 12}},
      {visit, plan, true, std::nullopt, {2026, 11, 16}},
      {visit, std::nullopt, true, std::nullopt, {2027, 1, 12}},  // a source without the plan's date
      {std::nullopt, plan, false, today, {2026, 12, 14}},
      {std::nullopt, plan, false, std::nullopt, {2026, 11, 16}},
      {std::nullopt, std::nullopt, false, std::nullopt, {}},
  };
  // The third case shows that a whole-plan pass without the plan's date falls back to the visit's
  // date. The last case has no date at all and leaves the default Date.
  for (const Case& c : cases) {
    TableLookups links = Links();
    tanden::ValidateClaimRequestV4 request;
    PlanElementOptions options{
        .wholePlanPass = c.wholePlan, .ownPrice = false, .checkAlternative = true, .dateOfUndatedRow = {}};
    options.dateOfUndatedRow = c.undated;
    EXPECT_EQ(FillPlanTreatment(links, PlanRow(c.visit, c.plan), ListPrice("801"), request, options),
              PlanElementResult::Filled);
    EXPECT_EQ(request.date, c.expected) << c.wholePlan;
    EXPECT_EQ(Elements(request), std::vector<std::string>{"1|3041|802|801|35|35|8200|F"});
    // Each alternative row asks the lookups exactly once, whichever date is chosen.
    EXPECT_EQ(links.asked.size(), 1u);
  }
}

TEST(PlanElementMappingTest, AnUnlinkedAlternativeIsRefusedOnlyWhenChecked) {
  TableLookups links = Links();
  tanden::PreAssessmentClaimRequestV4 unchecked;
  EXPECT_EQ(FillPlanTreatment(
                links, PlanRow(std::nullopt, std::nullopt), ListPrice("805"), unchecked,
                PlanElementOptions{
                    .wholePlanPass = false, .ownPrice = false, .checkAlternative = false, .dateOfUndatedRow = {}}),
            PlanElementResult::Filled);
  // Unchecked, 805 stays as the alternate and the treatment is empty.
  EXPECT_EQ(Elements(unchecked), std::vector<std::string>{"1|3041||805|35|35|8200"});
  tanden::ValidateClaimRequestV3 checked;
  EXPECT_EQ(FillPlanTreatment(
                links, PlanRow(std::nullopt, std::nullopt), ListPrice("805"), checked,
                PlanElementOptions{
                    .wholePlanPass = false, .ownPrice = false, .checkAlternative = true, .dateOfUndatedRow = {}}),
            PlanElementResult::WrongAlternative);
  // A refused alternative leaves the request without any element.
  EXPECT_TRUE(checked.treatment.empty());
}

TEST(PlanElementMappingTest, ARowIsPricedByItsOwnPriceOrTheSubsidyOnlyWithAReferencePrice) {
  struct Case {
    std::optional<const char*> ownPrice;
    std::optional<const char*> referencePrice;
    bool automatic;
    bool manual;
    PlanPriceBasis expected;
  } cases[] = {
      {"500", "8000", true, false, {true, true}},           {"0", "8000", false, true, {false, true}},
      {std::nullopt, "8000", false, false, {false, false}}, {"500", "0", true, true, {false, false}},
      {"500", std::nullopt, true, false, {false, false}},   {"-1", "1", false, false, {false, false}},
  };
  for (const Case& c : cases) {
    PlanLine line = PlanRow(std::nullopt, std::nullopt);
    // A case without ownPrice leaves the row's own price NULL.
    if (c.ownPrice) line.ownPrice = ParseCurrency(*c.ownPrice);
    PlanPrice price = ListPrice("801");
    price.referencePrice = c.referencePrice ? ParseCurrency(*c.referencePrice) : std::nullopt;
    price.hasAutomaticAmount = c.automatic;
    price.hasManualAmount = c.manual;
    // Own price "-1" and reference "1" give neither basis: the own price is not positive and there
    // is no automatic or manual amount.
    const PlanPriceBasis basis = PriceBasisOf(line, price);
    EXPECT_EQ(basis.ownPrice, c.expected.ownPrice) << c.ownPrice.value_or("NULL");
    EXPECT_EQ(basis.subsidy, c.expected.subsidy) << c.referencePrice.value_or("NULL");
  }
  // The own price replaces the list's; an own price of NULL counts as 0.
  TableLookups links = Links();
  tanden::ValidateClaimRequestV3 request;
  PlanLine line = PlanRow(std::nullopt, std::nullopt);
  // Not an alternative, so there is no lookup and the list's code is the treatment.
  line.alternative = false;
  line.ownPrice = ParseCurrency("4500");
  FillPlanTreatment(
      links, line, ListPrice("801"), request,
      PlanElementOptions{.wholePlanPass = false, .ownPrice = true, .checkAlternative = false, .dateOfUndatedRow = {}});
  // reset makes EGETPRIS NULL, which prices as 0.
  line.ownPrice.reset();
  FillPlanTreatment(
      links, line, ListPrice("801"), request,
      PlanElementOptions{.wholePlanPass = false, .ownPrice = true, .checkAlternative = false, .dateOfUndatedRow = {}});
  // The second element gets item id 2 and price 0, because a base of 0 clamps to 0.
  EXPECT_EQ(Elements(request), (std::vector<std::string>{"1|3041|801||35|35|4500|-", "2|3041|801||35|35|0|-"}));
}

}  // namespace
}  // namespace vardbro
