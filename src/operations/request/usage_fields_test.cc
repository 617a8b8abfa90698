#include "operations/request/usage_fields.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/sources/basket_sources.h"
#include "db/sources/source_row_reading.h"
#include "db/sources/treatment_plan_sources.h"
#include "support/data_module_harness.h"
#include "tanden/model/elements.h"

namespace vardbro {
namespace {

constexpr const char* kToothCountReply =
    "ERROR: Då checkar används måste information om antal obehandlade tänder skickas till FK.\r"
    "Kontrollera att detta är ifyllt på Status-fliken i Tolva/Runa!";

// Sven's basket 4001 (registration 5001, voucher 3001) and Karin's plan 6001
// (registration 5003) in the demo clinic.
class UsageFieldsTest : public testing::DemoClinicTest {
 protected:
  ClaimUsage BasketRow() { return ReadBasketRows(*module_, "4001", "2").head.usage; }
  ClaimUsage PlanRow() {
    const DateTimeValue visit{{2027, 1, 12, 0, 0, 0}, 0};
    TerapiPlan1_Open(*module_, visit, visit, "6001", "5003", "1002");
    return ReadClaimUsage(module_->sources.ADOTerapiplan1);
  }
  // A special-dental-care decision of Sven's.
  void AddDecision(int number, const char* code, const char* status, const char* answered) {
    database_->Execute(
        "INSERT INTO PATFHPSTB (PATIENTNR, TERAPIPLANNR, LOPNR, KOD, ASTATUS, BESVARAD) VALUES (1001, 6001, " +
        std::to_string(number) + ", " + code + ", '" + status + "', " + answered + ")");
  }

  void SetUp() override {
    DemoClinicTest::SetUp();
    lookups_ = std::make_unique<DatabaseClaimLookups>(*module_);
  }

  std::unique_ptr<DatabaseClaimLookups> lookups_;
};

TEST_F(UsageFieldsTest, TheBasketSaysWhetherToResetTheHighCostProtectionAndSetTheSubscriptionAside) {
  tanden::FK_TV_SubmitClaimRequest_v3 request;
  GetHighcostReset(*lookups_, BasketRow(), request);
  EXPECT_FALSE(request.high_cost_reset);
  EXPECT_EQ(request.temporarily_disregard_subscription, false);
  EXPECT_FALSE(request.stb_usage);

  database_->Execute(
      "UPDATE M_KUNDKORG SET HIGHCOSTRESET = 'T' WHERE KUNDKORGNR = 4001;"
      "UPDATE M_VERIFIKATION SET IGNORE_ABOMANG = 'T' WHERE VERIFIKATIONNR = 3001");
  tanden::FK_TV_SubmitClaimRequest_v4 v4;
  GetHighcostReset(*lookups_, BasketRow(), v4);
  EXPECT_TRUE(v4.high_cost_reset);
  EXPECT_EQ(v4.temporarily_disregard_subscription, true);
}

TEST_F(UsageFieldsTest, SpecialDentalCareTakesItsCauseFromTheRowElseFromThePatientsAnsweredDecisions) {
  database_->Execute("UPDATE M_VERIFIKATION SET USED_STB_AMOUNT = 500.50 WHERE VERIFIKATIONNR = 3001");
  // The registration's own code, as the basket row reads it.
  database_->Execute("UPDATE BEHUPPG SET STBKOD = '42' WHERE BEHNR = 5001");
  tanden::FK_TV_SubmitClaimRequest_v3 request;
  GetHighcostReset(*lookups_, BasketRow(), request);
  ASSERT_TRUE(request.stb_usage);
  EXPECT_EQ(request.stb_usage->stb_cause, tanden::Decimal("42"));
  EXPECT_EQ(request.stb_usage->stb_amount_claimed, tanden::Decimal("500.5"));

  // Without it, the newest answered decision; one not answered yet or not
  // approved comes after.
  database_->Execute("UPDATE BEHUPPG SET STBKOD = NULL WHERE BEHNR = 5001");
  AddDecision(1, "'12'", "A", "'2025-01-01'");
  AddDecision(2, "'31'", "A", "'2026-10-01'");
  AddDecision(3, "'99'", "A", "NULL");
  AddDecision(4, "'77'", "D", "'2026-11-01'");
  tanden::FK_TV_SubmitClaimRequest_v4 v4;
  GetHighcostReset(*lookups_, BasketRow(), v4);
  ASSERT_TRUE(v4.stb_usage);
  EXPECT_EQ(v4.stb_usage->stb_cause, tanden::Decimal("31"));

  // No cause anywhere: a clear refusal instead of a claim FK cannot read.
  database_->Execute("DELETE FROM PATFHPSTB");
  tanden::FK_TV_SubmitClaimRequest_v3 none;
  try {
    GetHighcostReset(*lookups_, BasketRow(), none);
    FAIL() << "special dental care was claimed without a cause";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("patient 1001"), std::string::npos) << error.what();
  }
}

TEST_F(UsageFieldsTest, APlanTakesTheCauseOfItsOwnDecisionElseOfItsRegistration) {
  database_->Execute(
      "UPDATE TERAPIPLAN SET USED_STB_AMOUNT = 300 WHERE TERAPIPLANNR = 6001;"
      "UPDATE BEHUPPG SET STBKOD = '21' WHERE BEHNR = 5003;"
      "INSERT INTO PATFHPSTB (PATIENTNR, TERAPIPLANNR, LOPNR, KOD, ASTATUS) VALUES (1002, 6001, 1, '55', 'A')");
  EXPECT_EQ(StbCauseOf(*lookups_, PlanRow()), "55");
  tanden::FK_TV_ValidateClaimRequest_v3 request;
  GetHighcostReset(*lookups_, PlanRow(), request);
  ASSERT_TRUE(request.stb_usage);
  EXPECT_EQ(request.stb_usage->stb_amount_claimed, tanden::Decimal("300"));

  database_->Execute("DELETE FROM PATFHPSTB");
  EXPECT_EQ(StbCauseOf(*lookups_, PlanRow()), "21");
}

TEST_F(UsageFieldsTest, ChequesAreClaimedWithThePatientsLatestToothCount) {
  database_->Execute("UPDATE M_KUNDKORG SET CHECKUSAGE = 2 WHERE KUNDKORGNR = 4001");
  tanden::FK_TV_SubmitClaimRequest_v3 v3;
  bool claimed = false;
  EXPECT_TRUE(AddChequeUsage(*lookups_, BasketRow(), v3, claimed).ok);
  ASSERT_TRUE(v3.atb_usage);
  EXPECT_EQ(v3.atb_usage->atb_usage_count, tanden::Decimal("2"));
  EXPECT_EQ(v3.atb_usage->teeth_count, tanden::Decimal("26"));
  EXPECT_EQ(v3.atb_usage->untreated_teeth_count, tanden::Decimal("1"));
  EXPECT_TRUE(claimed);

  // A later request of the same command does not claim them again.
  tanden::FK_TV_SubmitClaimRequest_v4 later;
  EXPECT_TRUE(AddChequeUsage(*lookups_, BasketRow(), later, claimed).ok);
  EXPECT_FALSE(later.atb_usage);

  tanden::FK_TV_SubmitClaimRequest_v4 v4;
  claimed = false;
  EXPECT_TRUE(AddChequeUsage(*lookups_, BasketRow(), v4, claimed).ok);
  ASSERT_TRUE(v4.atb_usage);
  EXPECT_EQ(v4.atb_usage->atb_number, tanden::Decimal("2"));
}

TEST_F(UsageFieldsTest, ChequesForAPatientWhoseTeethWereNeverCountedAreRefused) {
  database_->Execute(
      "UPDATE M_KUNDKORG SET CHECKUSAGE = 1 WHERE KUNDKORGNR = 4001;"
      "DELETE FROM ANTALTANDER WHERE PATIENTNR = 1001");
  tanden::FK_TV_SubmitClaimRequest_v3 request;
  bool claimed = false;
  const StepResult result = AddChequeUsage(*lookups_, BasketRow(), request, claimed);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.reply.WireText(), kToothCountReply);
  EXPECT_FALSE(request.atb_usage);
  EXPECT_FALSE(claimed);

  // Without cheques the count is not needed.
  database_->Execute("UPDATE M_KUNDKORG SET CHECKUSAGE = 0 WHERE KUNDKORGNR = 4001");
  EXPECT_TRUE(AddChequeUsage(*lookups_, BasketRow(), request, claimed).ok);
  EXPECT_FALSE(request.atb_usage);
}

TEST_F(UsageFieldsTest, APlanClaimsTheChequesItsNumericColumnCounts) {
  for (const char* none : {"0", "NULL"}) {
    SCOPED_TRACE(none);
    database_->Execute(std::string("UPDATE TERAPIPLAN SET CHECKUSAGE = ") + none + " WHERE TERAPIPLANNR = 6001");
    tanden::FK_TV_ValidateClaimRequest_v4 request;
    bool claimed = false;
    EXPECT_TRUE(AddChequeUsage(*lookups_, PlanRow(), request, claimed).ok);
    EXPECT_FALSE(request.atb_usage);
  }
  database_->Execute("UPDATE TERAPIPLAN SET CHECKUSAGE = 3 WHERE TERAPIPLANNR = 6001");
  tanden::FK_TV_ValidateClaimRequest_v4 request;
  bool claimed = false;
  EXPECT_TRUE(AddChequeUsage(*lookups_, PlanRow(), request, claimed).ok);
  ASSERT_TRUE(request.atb_usage);
  EXPECT_EQ(request.atb_usage->atb_number, tanden::Decimal("3"));
  EXPECT_EQ(request.atb_usage->teeth_count, tanden::Decimal("32"));
}

TEST(CashDeskUsageTest, TheCashDeskGivesTheUsageInItsOwnPairs) {
  const CommandParameters list(
      "/Kassa_Validate_Claim,IGNORE_ABOMANG=T,USED_STB_AMOUNT=250.00,STBKOD=31,CHECKUSAGE=1,ANTTAND=28,ANTOBTAND=0");
  tanden::FK_TV_ValidateClaimRequest_v4 request;
  GetHighcostReset(list, request);
  EXPECT_FALSE(request.high_cost_reset);
  EXPECT_EQ(request.temporarily_disregard_subscription, true);
  ASSERT_TRUE(request.stb_usage);
  EXPECT_EQ(request.stb_usage->stb_cause, tanden::Decimal("31"));
  EXPECT_EQ(request.stb_usage->stb_amount_claimed, tanden::Decimal("250"));
  EXPECT_TRUE(AddChequeUsage(list, request).ok);
  ASSERT_TRUE(request.atb_usage);
  EXPECT_EQ(request.atb_usage->atb_number, tanden::Decimal("1"));
  EXPECT_EQ(request.atb_usage->teeth_count, tanden::Decimal("28"));
  EXPECT_EQ(request.atb_usage->untreated_teeth_count, tanden::Decimal("0"));

  // Nothing given, nothing claimed.
  tanden::FK_TV_ValidateClaimRequest_v3 plain;
  const CommandParameters none("/Kassa_Validate_Claim,USED_STB_AMOUNT=0,CHECKUSAGE=0");
  GetHighcostReset(none, plain);
  EXPECT_TRUE(AddChequeUsage(none, plain).ok);
  EXPECT_FALSE(plain.temporarily_disregard_subscription);
  EXPECT_FALSE(plain.stb_usage);
  EXPECT_FALSE(plain.atb_usage);
}

TEST(CashDeskUsageTest, IncompleteOrUnreadableUsageIsRefused) {
  tanden::FK_TV_ValidateClaimRequest_v3 request;
  const StepResult missingCount =
      AddChequeUsage(CommandParameters("/Kassa_Validate_Claim,CHECKUSAGE=2,ANTTAND=28"), request);
  EXPECT_FALSE(missingCount.ok);
  EXPECT_EQ(missingCount.reply.WireText(), kToothCountReply);
  EXPECT_FALSE(request.atb_usage);
  EXPECT_THROW(AddChequeUsage(CommandParameters("/K,CHECKUSAGE=två"), request), std::invalid_argument);
  EXPECT_THROW(AddChequeUsage(CommandParameters("/K,CHECKUSAGE=1,ANTTAND=x,ANTOBTAND=1"), request),
               std::invalid_argument);
  EXPECT_THROW(GetHighcostReset(CommandParameters("/K,USED_STB_AMOUNT=1;5,STBKOD=31"), request), std::invalid_argument);
  EXPECT_THROW(GetHighcostReset(CommandParameters("/K,USED_STB_AMOUNT=100"), request), std::runtime_error);
}

}  // namespace
}  // namespace vardbro
