/*
 * Tests the subsidy fields against the demo clinic's database rows and against cash-desk command
 * pairs. Each database test edits rows with SQL and then reads a fresh ClaimUsage, because
 * BasketRow and PlanRow query again on every call. The cash-desk tests build CommandParameters
 * directly and need no database. Expected values come from the fixed demo rows, such as patient
 * 1001's tooth count and the plan patient's count.
 */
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

// The reply's wire text is kMissingToothCount with the "ERROR: " prefix that Reply::Error's wire
// form adds.
constexpr const char* kToothCountReply =
    "ERROR: Då checkar används måste information om antal obehandlade tänder skickas till FK.\r"
    "Kontrollera att detta är ifyllt på Status-fliken i Tolva/Runa!";

// Sven's basket 4001 (registration 5001, voucher 3001) and Karin's plan 6001
// (registration 5003) in the demo clinic.
class UsageFieldsTest : public testing::DemoClinicTest {
 protected:
  // Queries basket 4001 again with price list "2" on each call, so SQL edits made before the call
  // are seen; only the head row's usage is returned.
  ClaimUsage BasketRow() { return ReadBasketRows(*module_, "4001", "2").head.usage; }
  ClaimUsage PlanRow() {
    // The plan is read for a single visit day, with the same value as both start and end.
    const DateTimeValue visit{{2027, 1, 12, 0, 0, 0}, 0};
    OpenPlanVisitTreatments(*module_, visit, visit, "6001", "5003", "1002");
    return ReadClaimUsage(module_->sources.planVisitTreatments);
  }
  // A special-dental-care decision of Sven's.
  void AddDecision(int number, const char* code, const char* status, const char* answered) {
    // The code and answered arguments are spliced in unquoted, so callers pass quoted text or
    // NULL; patient 1001 and plan 6001 are fixed.
    database_->Execute(
        "INSERT INTO PATFHPSTB (PATIENTNR, TERAPIPLANNR, LOPNR, KOD, ASTATUS, BESVARAD) VALUES (1001, 6001, " +
        std::to_string(number) + ", " + code + ", '" + status + "', " + answered + ")");
  }

  void SetUp() override {
    // The base setup runs first, so module_ exists before the lookups are built on it.
    DemoClinicTest::SetUp();
    lookups_ = std::make_unique<DatabaseClaimLookups>(*module_);
  }

  std::unique_ptr<DatabaseClaimLookups> lookups_;
};

TEST_F(UsageFieldsTest, TheBasketSaysWhetherToResetTheHighCostProtectionAndSetTheSubscriptionAside) {
  tanden::SubmitClaimRequestV3 request;
  GetHighcostReset(*lookups_, BasketRow(), request);
  // The demo basket sets neither flag and carries no stb amount.
  EXPECT_FALSE(request.highCostReset);
  EXPECT_EQ(request.temporarilyDisregardSubscription, false);
  EXPECT_FALSE(request.stbUsage);

  // The reset flag lives on the basket and the set-aside flag on voucher 3001, so both tables are
  // edited.
  database_->Execute(
      "UPDATE M_KUNDKORG SET HIGHCOSTRESET = 'T' WHERE KUNDKORGNR = 4001;"
      "UPDATE M_VERIFIKATION SET IGNORE_ABOMANG = 'T' WHERE VERIFIKATIONNR = 3001");
  tanden::SubmitClaimRequestV4 v4;
  GetHighcostReset(*lookups_, BasketRow(), v4);
  EXPECT_TRUE(v4.highCostReset);
  EXPECT_EQ(v4.temporarilyDisregardSubscription, true);
}

TEST_F(UsageFieldsTest, SpecialDentalCareTakesItsCauseFromTheRowElseFromThePatientsAnsweredDecisions) {
  database_->Execute("UPDATE M_VERIFIKATION SET USED_STB_AMOUNT = 500.50 WHERE VERIFIKATIONNR = 3001");
  // The registration's own code, as the basket row reads it.
  database_->Execute("UPDATE BEHUPPG SET STBKOD = '42' WHERE BEHNR = 5001");
  tanden::SubmitClaimRequestV3 request;
  GetHighcostReset(*lookups_, BasketRow(), request);
  ASSERT_TRUE(request.stbUsage);
  EXPECT_EQ(request.stbUsage->stbCause, tanden::Decimal("42"));
  // The amount 500.50 is expected as the decimal 500.5.
  EXPECT_EQ(request.stbUsage->stbAmountClaimed, tanden::Decimal("500.5"));

  // Without it, the newest answered decision; one not answered yet or not
  // approved comes after.
  database_->Execute("UPDATE BEHUPPG SET STBKOD = NULL WHERE BEHNR = 5001");
  AddDecision(1, "'12'", "A", "'2025-01-01'");
  AddDecision(2, "'31'", "A", "'2026-10-01'");
  AddDecision(3, "'99'", "A", "NULL");
  AddDecision(4, "'77'", "D", "'2026-11-01'");
  tanden::SubmitClaimRequestV4 v4;
  GetHighcostReset(*lookups_, BasketRow(), v4);
  ASSERT_TRUE(v4.stbUsage);
  // Decision 2 wins over decision 1 because it was answered later; 99 (unanswered) and 77 (status
  // D) do not win.
  EXPECT_EQ(v4.stbUsage->stbCause, tanden::Decimal("31"));

  // No cause anywhere: a clear refusal instead of a claim FK cannot read.
  database_->Execute("DELETE FROM PATFHPSTB");
  tanden::SubmitClaimRequestV3 none;
  try {
    GetHighcostReset(*lookups_, BasketRow(), none);
    FAIL() << "special dental care was claimed without a cause";
  } catch (const std::runtime_error& error) {
    // The message identifies the patient by number.
    EXPECT_NE(std::string(error.what()).find("patient 1001"), std::string::npos) << error.what();
  }
}

TEST_F(UsageFieldsTest, APlanTakesTheCauseOfItsOwnDecisionElseOfItsRegistration) {
  database_->Execute(
      "UPDATE TERAPIPLAN SET USED_STB_AMOUNT = 300 WHERE TERAPIPLANNR = 6001;"
      "UPDATE BEHUPPG SET STBKOD = '21' WHERE BEHNR = 5003;"
      "INSERT INTO PATFHPSTB (PATIENTNR, TERAPIPLANNR, LOPNR, KOD, ASTATUS) VALUES (1002, 6001, 1, '55', 'A')");
  // With both present, the plan decision's 55 is chosen over the registration's 21.
  EXPECT_EQ(StbCauseOf(*lookups_, PlanRow()), "55");
  tanden::ValidateClaimRequestV3 request;
  GetHighcostReset(*lookups_, PlanRow(), request);
  ASSERT_TRUE(request.stbUsage);
  EXPECT_EQ(request.stbUsage->stbAmountClaimed, tanden::Decimal("300"));

  database_->Execute("DELETE FROM PATFHPSTB");
  // Once the decision is gone, the registration's code is used.
  EXPECT_EQ(StbCauseOf(*lookups_, PlanRow()), "21");
}

TEST_F(UsageFieldsTest, ChequesAreClaimedWithThePatientsLatestToothCount) {
  database_->Execute("UPDATE M_KUNDKORG SET CHECKUSAGE = 2 WHERE KUNDKORGNR = 4001");
  tanden::SubmitClaimRequestV3 v3;
  bool claimed = false;
  EXPECT_TRUE(AddChequeUsage(*lookups_, BasketRow(), v3, claimed).ok);
  ASSERT_TRUE(v3.atbUsage);
  EXPECT_EQ(v3.atbUsage->atbUsageCount, tanden::Decimal("2"));
  // 26 teeth and 1 untreated come from patient 1001's row in ANTALTANDER.
  EXPECT_EQ(v3.atbUsage->teethCount, tanden::Decimal("26"));
  EXPECT_EQ(v3.atbUsage->untreatedTeethCount, tanden::Decimal("1"));
  EXPECT_TRUE(claimed);

  // A later request of the same command does not claim them again.
  tanden::SubmitClaimRequestV4 later;
  // The flag is already true, so this succeeds without adding atb-usage.
  EXPECT_TRUE(AddChequeUsage(*lookups_, BasketRow(), later, claimed).ok);
  EXPECT_FALSE(later.atbUsage);

  tanden::SubmitClaimRequestV4 v4;
  // Resetting the flag lets the v4 request claim the cheques.
  claimed = false;
  EXPECT_TRUE(AddChequeUsage(*lookups_, BasketRow(), v4, claimed).ok);
  ASSERT_TRUE(v4.atbUsage);
  EXPECT_EQ(v4.atbUsage->atbNumber, tanden::Decimal("2"));
}

TEST_F(UsageFieldsTest, ChequesForAPatientWhoseTeethWereNeverCountedAreRefused) {
  database_->Execute(
      "UPDATE M_KUNDKORG SET CHECKUSAGE = 1 WHERE KUNDKORGNR = 4001;"
      "DELETE FROM ANTALTANDER WHERE PATIENTNR = 1001");
  tanden::SubmitClaimRequestV3 request;
  bool claimed = false;
  const StepResult result = AddChequeUsage(*lookups_, BasketRow(), request, claimed);
  // A missing tooth count gives a failed result, not an exception.
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.reply.WireText(), kToothCountReply);
  EXPECT_FALSE(request.atbUsage);
  // The flag stays false after the failure.
  EXPECT_FALSE(claimed);

  // Without cheques the count is not needed.
  database_->Execute("UPDATE M_KUNDKORG SET CHECKUSAGE = 0 WHERE KUNDKORGNR = 4001");
  // The same request is reused; with zero cheques no count is looked up.
  EXPECT_TRUE(AddChequeUsage(*lookups_, BasketRow(), request, claimed).ok);
  EXPECT_FALSE(request.atbUsage);
}

TEST_F(UsageFieldsTest, APlanClaimsTheChequesItsNumericColumnCounts) {
  // Both 0 and NULL in the numeric column mean no cheques.
  for (const char* none : {"0", "NULL"}) {
    SCOPED_TRACE(none);
    database_->Execute(std::string("UPDATE TERAPIPLAN SET CHECKUSAGE = ") + none + " WHERE TERAPIPLANNR = 6001");
    tanden::ValidateClaimRequestV4 request;
    bool claimed = false;
    EXPECT_TRUE(AddChequeUsage(*lookups_, PlanRow(), request, claimed).ok);
    EXPECT_FALSE(request.atbUsage);
  }
  database_->Execute("UPDATE TERAPIPLAN SET CHECKUSAGE = 3 WHERE TERAPIPLANNR = 6001");
  tanden::ValidateClaimRequestV4 request;
  bool claimed = false;
  EXPECT_TRUE(AddChequeUsage(*lookups_, PlanRow(), request, claimed).ok);
  ASSERT_TRUE(request.atbUsage);
  EXPECT_EQ(request.atbUsage->atbNumber, tanden::Decimal("3"));
  // The plan patient's recorded count is 32 teeth.
  EXPECT_EQ(request.atbUsage->teethCount, tanden::Decimal("32"));
}

TEST(CashDeskUsageTest, TheCashDeskGivesTheUsageInItsOwnPairs) {
  const CommandParameters list(
      "/Kassa_Validate_Claim,IGNORE_ABOMANG=T,USED_STB_AMOUNT=250.00,STBKOD=31,CHECKUSAGE=1,ANTTAND=28,ANTOBTAND=0");
  tanden::ValidateClaimRequestV4 request;
  GetHighcostReset(list, request);
  // The cash-desk path never sets the high-cost reset.
  EXPECT_FALSE(request.highCostReset);
  EXPECT_EQ(request.temporarilyDisregardSubscription, true);
  ASSERT_TRUE(request.stbUsage);
  EXPECT_EQ(request.stbUsage->stbCause, tanden::Decimal("31"));
  // "250.00" compares equal to the decimal 250.
  EXPECT_EQ(request.stbUsage->stbAmountClaimed, tanden::Decimal("250"));
  // The same request now gains atb-usage next to its stb-usage.
  EXPECT_TRUE(AddChequeUsage(list, request).ok);
  ASSERT_TRUE(request.atbUsage);
  EXPECT_EQ(request.atbUsage->atbNumber, tanden::Decimal("1"));
  EXPECT_EQ(request.atbUsage->teethCount, tanden::Decimal("28"));
  EXPECT_EQ(request.atbUsage->untreatedTeethCount, tanden::Decimal("0"));

  // Nothing given, nothing claimed.
  tanden::ValidateClaimRequestV3 plain;
  // There is no IGNORE_ABOMANG key, so the flag keeps its default of false.
  const CommandParameters none("/Kassa_Validate_Claim,USED_STB_AMOUNT=0,CHECKUSAGE=0");
  GetHighcostReset(none, plain);
  EXPECT_TRUE(AddChequeUsage(none, plain).ok);
  EXPECT_FALSE(plain.temporarilyDisregardSubscription);
  EXPECT_FALSE(plain.stbUsage);
  EXPECT_FALSE(plain.atbUsage);
}

TEST(CashDeskUsageTest, IncompleteOrUnreadableUsageIsRefused) {
  tanden::ValidateClaimRequestV3 request;
  const StepResult missingCount =
      AddChequeUsage(CommandParameters("/Kassa_Validate_Claim,CHECKUSAGE=2,ANTTAND=28"), request);
  EXPECT_FALSE(missingCount.ok);
  EXPECT_EQ(missingCount.reply.WireText(), kToothCountReply);
  EXPECT_FALSE(request.atbUsage);
  // A cheque count that is not a number throws before the tooth counts are read.
  EXPECT_THROW(AddChequeUsage(CommandParameters("/K,CHECKUSAGE=två"), request), std::invalid_argument);
  // An unreadable ANTTAND throws even though the cheque count is valid.
  EXPECT_THROW(AddChequeUsage(CommandParameters("/K,CHECKUSAGE=1,ANTTAND=x,ANTOBTAND=1"), request),
               std::invalid_argument);
  // "1;5" is not an amount, so this throws invalid_argument.
  EXPECT_THROW(GetHighcostReset(CommandParameters("/K,USED_STB_AMOUNT=1;5,STBKOD=31"), request), std::invalid_argument);
  // A positive amount without STBKOD throws runtime_error.
  EXPECT_THROW(GetHighcostReset(CommandParameters("/K,USED_STB_AMOUNT=100"), request), std::runtime_error);
}

}  // namespace
}  // namespace vardbro
