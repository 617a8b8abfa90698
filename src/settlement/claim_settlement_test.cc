/*
 * Exercises SettleClaimAnswer against a database fixture. Each test seeds baskets and bookkeeping
 * data, sends one or more answers, and then checks the basket rows, the posted voucher rows and
 * the routine's log files. Answer runs every call inside a committed transaction; the last test
 * instead expects a rollback on an unparsable amount.
 */
#include "settlement/claim_settlement.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "db/writeback/testing/write_back_fixture.h"

namespace vardbro {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class ClaimAnswerTest : public testing::WriteBackSuite {
 protected:
  // The call runs inside Committed, and its result is carried out through the captured flag.
  bool Answer(int32_t fklopnr, const char* godkand, const char* status, const char* claimId, const char* amount) {
    bool denied = false;
    Committed([&] {
      denied =
          SettleClaimAnswer(module_->WriteBack(), module_->Bookkeeping(), fklopnr, godkand, status, claimId, amount);
    });
    return denied;
  }
  std::vector<std::string> Basket() {
    // Each row comes back as its columns joined by "|", in basket order; NULL shows as "null", and
    // amounts lose their trailing zeros (1250.50 becomes 1250.5).
    return Rows("SELECT KUNDKORGNR, CLAIMID, STATUS, FKGODKAND, CLAIMAMOUNT FROM M_KUNDKORG ORDER BY 1");
  }
};

TEST_F(ClaimAnswerTest, AnAmountSetForTheFirstTimeIsPostedOnceAndAChangedOneOnlyLogged) {
  AddBookkeepingPracticeData();
  // The 100 reappears as the first column of each posted row.
  AddBasket(1, 100, ", FKLOPNR, CLAIMAMOUNT", ", 30, NULL");

  EXPECT_FALSE(Answer(30, "T", "A", "5001", "1250.50"));
  EXPECT_THAT(Basket(), ElementsAre("1|5001|A|T|1250.5"));
  // The voucher is two rows carrying the same amount in opposite columns.
  const auto voucher = ElementsAre("100|1580|1250.5|0|1", "100|3010|0|1250.5|1");
  EXPECT_THAT(PostedRows(), voucher);

  // The same answer again: nothing changes, nothing is posted.
  EXPECT_FALSE(Answer(30, "T", "A", "5001", "1250.5"));
  // "1250.5" counts as the same amount as the stored 1250.50, so nothing changes.
  EXPECT_THAT(Basket(), ElementsAre("1|5001|A|T|1250.5"));
  EXPECT_THAT(PostedRows(), voucher);
  EXPECT_EQ(Log("SubmitClaimResponse_"), "");

  // Another amount overwrites the stored one, is logged and not posted.
  EXPECT_FALSE(Answer(30, "T", "", "", "1300"));
  // The empty status and claim id leave the stored A and 5001 as they were; only the amount is
  // overwritten.
  EXPECT_THAT(Basket(), ElementsAre("1|5001|A|T|1300"));
  EXPECT_THAT(PostedRows(), voucher);
  EXPECT_THAT(Log("SubmitClaimResponse_"),
              HasSubstr("Error in M_Kundkorg_Update_AfterGetSubFromFK_2b: FKLOPNR = 30, Posten redan sparad med annat "
                        "CLAIMAMOUNT! OldCLAIMAMOUNT = 1 250,50 kr, NewCLAIMAMOUNT = 1 300,00 kr"));
  EXPECT_THAT(Log("Bokforing_"), IsEmpty());
}

TEST_F(ClaimAnswerTest, AnswersThatFindNoSingleBasketOrAnotherClaimIdAreLoggedNotRaised) {
  // Baskets 1 and 2 share row 31, so an answer for 31 matches two baskets.
  sharedDatabase->Execute(
      "INSERT INTO M_KUNDKORG (KUNDKORGNR, FKLOPNR, CLAIMID, CLAIMAMOUNT) VALUES"
      " (1, 31, NULL, NULL), (2, 31, NULL, NULL), (3, 32, '5001', 0)");

  // Even with no basket found, the result follows the approval: "F" yields true.
  EXPECT_TRUE(Answer(99, "F", "D", "7", "10"));
  // Two matching baskets: nothing is written, and the answer is only logged.
  EXPECT_FALSE(Answer(31, "T", "A", "8", "20.5"));
  // The new claim id is logged and not stored. Status and approval are still written, and the
  // empty amount leaves 0 in place.
  EXPECT_TRUE(Answer(32, "F", "P", "5002", ""));
  EXPECT_THAT(Basket(), ElementsAre("1|null|null|null|null", "2|null|null|null|null", "3|5001|P|F|0"));

  const std::string log = Log("SubmitClaimResponse_");
  EXPECT_THAT(log, HasSubstr("Error in M_Kundkorg_Update_AfterGetSubFromFK_2b: Ingen post med FKLOPNR = 99, "
                             "CLAIMAMOUNT = 10,00 kr, CLAIMID = 7"));
  EXPECT_THAT(log, HasSubstr("Error in M_Kundkorg_Update_AfterGetSubFromFK_2b: Flera poster (2) med FKLOPNR = 31, "
                             "CLAIMAMOUNT = 20,50 kr, CLAIMID = 8"));
  EXPECT_THAT(log, HasSubstr("Error in M_Kundkorg_Update_AfterGetSubFromFK_2b: Nytt CLAIMID för FKLOPNR = 32, "
                             "CLAIMAMOUNT = , newCLAIMID = 5002, oldCLAIMID = 5001"));

  // An answer without a claim id (an error message from FK) has nothing to
  // compare.
  EXPECT_TRUE(Answer(32, "F", "", "", ""));
  // Without a claim id, no claim-id comparison is logged.
  EXPECT_THAT(Log("SubmitClaimResponse_"), Not(HasSubstr("newCLAIMID = ,")));
}

TEST_F(ClaimAnswerTest, AFailedPostingIsLoggedAndTheBasketStaysWritten) {
  AddBookkeepingPracticeData();
  AddBasket(1, 100, ", FKLOPNR", ", 30");
  // Basket 2 has no voucher, which makes posting fail the other way.
  sharedDatabase->Execute("INSERT INTO M_KUNDKORG (KUNDKORGNR, FKLOPNR) VALUES (2, 31)");  // no voucher, no events

  // No template for approved claims: the bookkeeping's answer is logged.
  sharedDatabase->Execute(
      "DELETE FROM M_BOKFHANDELSE_KONTERINGMALLRAD_RT WHERE BOKFHANDELSE_MALL_ID = 1;"
      "DELETE FROM M_BOKFHANDELSE_KONTERINGMALL_RT WHERE BOKFHANDELSE_MALL_ID = 1");
  // A failed posting is logged, not thrown, so the answer stays written.
  Answer(30, "T", "A", "5001", "1234567.8");
  Answer(31, "T", "A", "5002", "99");
  EXPECT_THAT(Basket(), ElementsAre("1|5001|A|T|1234567.8", "2|5002|A|T|99"));
  EXPECT_THAT(PostedRows(), IsEmpty());
  const std::string log = Log("Bokforing_");
  // The bookkeeping's error code is logged with the voucher number and the formatted amount.
  EXPECT_THAT(log, HasSubstr("M_Kundkorg_Update_AfterGetSubFromFK_2b.Bokforing. BookThis returnerade följande fel: "
                             "10, vernr: 100, ClaimAmount: 1 234 567,80 kr"));
  EXPECT_THAT(log, HasSubstr("Error in M_Kundkorg_Update_AfterGetSubFromFK_2b.Bokforing: no basket with a voucher"));
}

TEST_F(ClaimAnswerTest, NothingIsPostedWithBookkeepingOffOrForAnAmountThatIsNoAmount) {
  AddBookkeepingPracticeData();
  AddBasket(1, 100, ", FKLOPNR", ", 30");
  // With posting switched off, the answer is written and nothing is posted.
  module_->postingSwitchedOn = false;
  Answer(30, "T", "A", "5001", "500");
  EXPECT_THAT(Basket(), ElementsAre("1|5001|A|T|500"));
  EXPECT_THAT(PostedRows(), IsEmpty());

  module_->postingSwitchedOn = true;
  // "600,00" is no amount, so the call throws invalid_argument and the transaction rolls back.
  RolledBack<std::invalid_argument>(
      [&] { SettleClaimAnswer(module_->WriteBack(), module_->Bookkeeping(), 30, "T", "M", "5001", "600,00"); });
  // The rollback leaves the earlier amount of 500 in place.
  EXPECT_THAT(Basket(), ElementsAre("1|5001|A|T|500"));
}

}  // namespace
}  // namespace vardbro
