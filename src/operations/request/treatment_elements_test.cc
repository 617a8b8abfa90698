#include "operations/request/treatment_elements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/sources/basket_sources.h"
#include "operations/request/treatment_element_texts.h"
#include "operations/request/treatment_list.h"
#include "support/data_module_harness.h"
#include "tanden/model/elements.h"

namespace vardbro {
namespace {

using testing::Elements;

// Sven's basket 4001 in the demo clinic: examination 9001, a filling on two
// surfaces of 16 (9002), a crown on 26 (9003) and a treatment of the lower
// jaw (9004), all on 2026-11-02, at the clinic's own prices.
class BasketElementsTest : public testing::DemoClinicTest {
 protected:
  // Fills an element from each line of the basket read last.
  template <class Claim>
  void FillFromBasket(Claim& request, const std::optional<DateTimeValue>& latest = std::nullopt) {
    DatabaseClaimLookups lookups(*module_);
    for (const BasketLine& line : basket_.lines) FillTreatment(lookups, line, request, latest);
  }

  // Reads the basket (new price list).
  void OpenBasket() { basket_ = ReadBasketRows(*module_, "4001", "2"); }

  BasketRows basket_;
};

TEST_F(BasketElementsTest, EachRowBecomesAnElementWithItsToothAndPrice) {
  module_->periodMappingsExist = false;  // the basket query with the teeth
  OpenBasket();
  tanden::SubmitClaimRequestV3 request;
  FillFromBasket(request);
  EXPECT_EQ(Elements(request), (std::vector<std::string>{
                                   "1|1011|101||NA|NA|1050|-", "2|3041|301||16|16|650|-", "3|3041|301||16|16|650|-",
                                   "4|3041|801||26|26|8200|-",
                                   "5|5012|701||UK|UK|1200|-",  // the jaw's registration names it
                               }));
  EXPECT_EQ(request.date, (tanden::Date{2026, 11, 2}));
  EXPECT_FALSE(request.claimId);
}

TEST_F(BasketElementsTest, AVersion4ClaimSaysWhichTreatmentsCameFromAReferral) {
  database_->Execute("UPDATE TERAPI SET REFERRAL = 'T' WHERE UNIKNR = 9003");
  database_->Execute("UPDATE M_HANDELSE SET ANTAL = 2 WHERE TERAPINR = 9001");
  module_->periodMappingsExist = false;
  OpenBasket();
  tanden::ValidateClaimRequestV4 request;
  FillFromBasket(request);
  EXPECT_EQ(Elements(request), (std::vector<std::string>{
                                   "1|1011|101||NA|NA|2100|F",  // two at 1050
                                   "2|3041|301||16|16|650|F",
                                   "3|3041|301||16|16|650|F",
                                   "4|3041|801||26|26|8200|T",
                                   "5|5012|701||UK|UK|1200|F",
                               }));
}

TEST_F(BasketElementsTest, AnAlternativeTreatmentSendsTheCodeItsDiagnosisLinksTo) {
  database_->Execute(
      "UPDATE TERAPI SET ALTKOD = 'T' WHERE UNIKNR = 9004;"
      "INSERT INTO FKKOPPLINGAR (PRISPERIODNR, DIAGNOSKOD, ALTERNATIVKOD, TERAPIKOD) VALUES (2, '5012', '701', '702');"
      "INSERT INTO ICD10TERAPI (DIAGNOSKOD, ALTERNATIVKOD, TERAPIKOD) VALUES ('5012', '700,701', '703')");
  // With FKKOPPLINGAR: the link of the clinic's price period on the claim
  // date (the basket query without teeth).
  ASSERT_TRUE(module_->periodMappingsExist);
  OpenBasket();
  tanden::SubmitClaimRequestV3 request;
  FillFromBasket(request);
  ASSERT_EQ(request.treatment.size(), 4u);
  EXPECT_EQ(Elements(request).back(), "4|5012|702|701|NA|NA|1200|-");

  // Without it: the general ICD-10 link.
  module_->periodMappingsExist = false;
  OpenBasket();
  tanden::SubmitClaimRequestV4 v4;
  FillFromBasket(v4);
  EXPECT_EQ(Elements(v4).back(), "5|5012|703|701|UK|UK|1200|F");
}

TEST_F(BasketElementsTest, AClaimWithAClaimIdIsDatedByTheBasketsLatestTreatment) {
  database_->Execute(
      "UPDATE TERAPI SET CLAIMID = ' 777 ' WHERE UNIKNR = 9001;"
      "UPDATE TERAPI SET DATUM = '2026-11-06 08:00' WHERE UNIKNR = 9002");
  module_->periodMappingsExist = false;
  OpenBasket();
  tanden::SubmitClaimRequestV3 request;
  const std::optional<DateTimeValue> latest = SetBasketClaimId(basket_.lines, request);
  ASSERT_TRUE(latest);
  EXPECT_EQ(latest->local, (LocalDateTime{2026, 11, 6, 8, 0, 0}));
  EXPECT_EQ(request.claimId, tanden::Decimal("777"));
  FillFromBasket(request, latest);
  EXPECT_EQ(request.treatment.size(), 5u);
  EXPECT_EQ(request.date, (tanden::Date{2026, 11, 6}));

  // Without a claim-id each element dates the claim, so the last one's date is
  // sent.
  database_->Execute("UPDATE TERAPI SET CLAIMID = NULL");
  OpenBasket();
  tanden::SubmitClaimRequestV3 withoutId;
  EXPECT_FALSE(SetBasketClaimId(basket_.lines, withoutId));
  EXPECT_FALSE(withoutId.claimId);
  FillFromBasket(withoutId);
  EXPECT_EQ(withoutId.date, (tanden::Date{2026, 11, 2}));
}

TEST_F(BasketElementsTest, AHundredAndFirstTreatmentIsRefusedRatherThanLeftOut) {
  module_->periodMappingsExist = false;
  OpenBasket();
  tanden::SubmitClaimRequestV3 request;
  request.treatment.resize(kMaxTreatmentElements - 1);
  DatabaseClaimLookups lookups(*module_);
  FillTreatment(lookups, basket_.lines.at(0), request, std::nullopt);
  EXPECT_EQ(request.treatment.back().itemId, "100");
  try {
    FillTreatment(lookups, basket_.lines.at(1), request, std::nullopt);
    FAIL() << "a 101st treatment was accepted";
  } catch (const TooManyTreatments& error) {
    EXPECT_NE(std::string(error.what()).find("högst 100 terapier"), std::string::npos) << error.what();
  }
  EXPECT_EQ(request.treatment.size(), kMaxTreatmentElements);
}

TEST(CashDeskElementsTest, TheCashDeskGivesEachTreatmentInItsOwnPairs) {
  const CommandParameters list(
      "/Kassa_Validate_Claim,treatments=3,diagnosis1=3041,treatment1=301,tooth1=16,position1=\xC3\xB6k,"
      "datum1=2026-11-02 10:00,pris1=650.00,referral1=T,diagnosis2=5012,alternate_treatment2=701,tooth2=uk,"
      "position2=53,datum2=2026-11-03,pris2=1200,diagnosis3=1011,treatment3=,alternate_treatment3=102,tooth3=,"
      "datum3=2026-13-40,pris3=995.50");
  tanden::ValidateClaimRequestV4 request;
  for (int i = 1; i <= 3; ++i) FillTreatment(list, i, request);
  EXPECT_EQ(Elements(request), (std::vector<std::string>{
                                   "1|3041|301||16|\xC3\x96K|650.00|T",
                                   "2|5012||701|UK|53|1200|F",  // upper case, but not normalised
                                   "3|1011||102|||995.50|F",    // an empty treatment3 counts as not given
                               }));
  // The last treatment's date cannot be read: the claim date is left unset.
  EXPECT_EQ(request.date, tanden::Date{});

  tanden::ValidateClaimRequestV3 v3;
  FillTreatment(list, 2, v3);
  EXPECT_EQ(Elements(v3), std::vector<std::string>{"1|5012||701|UK|53|1200|-"});
  EXPECT_EQ(v3.date, (tanden::Date{2026, 11, 3}));

  v3.treatment.resize(kMaxTreatmentElements);
  EXPECT_THROW(FillTreatment(list, 1, v3), TooManyTreatments);
  EXPECT_EQ(v3.treatment.size(), kMaxTreatmentElements);
}

}  // namespace
}  // namespace vardbro
