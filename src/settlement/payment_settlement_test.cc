/*
 * Tests the payment write-back against a database fixture. Payments are rewritten under their id,
 * and paid claims are posted once on their claim's basket. Cancelled payments post negative, and
 * failures are either logged or raised and rolled back. Each write runs inside Committed or
 * RolledBack, and results are read back through Rows, Scalar, PostedRows and the named logs.
 */
#include "settlement/payment_settlement.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "db/writeback/payment_writes.h"
#include "db/writeback/testing/write_back_fixture.h"

namespace vardbro {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class PaymentWritesTest : public testing::WriteBackSuite {
 protected:
  // Settles one claim in its own committed transaction, with a fixed personal number and no
  // foreign id; the original claim id defaults to empty and the cancel flag to false.
  void PaidClaim(const char* paymentId, const char* claimId, const char* amount, const char* originalClaimId = "",
                 bool makulerad = false) {
    Committed([&] {
      SettlePaidClaim(module_->WriteBack(), module_->Bookkeeping(), paymentId, claimId, amount, "", "19121212-1212",
                      originalClaimId, makulerad);
    });
  }
};

TEST_F(PaymentWritesTest, APaymentIsWrittenAgainUnderItsIdAndKeepsUnreadableValuesVisible) {
  Committed([&] { WritePayment(module_->WriteBack(), "40000000001", "K7", "15000.25", "2024-02-28"); });
  EXPECT_THAT(Rows("SELECT PAYMENTID, CLINIKID, TOTALAMOUNT, DATUM, MAKULERAD FROM FKBETALNING"),
              ElementsAre("40000000001|K7|15000.25|2024-02-28|F"));

  // Unreadable values do not fail the write. The amount is stored as -1 and the date as the
  // current time, and each substitution is logged to GeneralError_.
  Committed([&] { WritePayment(module_->WriteBack(), "40000000001", "K8", "1 500", "28/2 2024"); });
  EXPECT_THAT(Rows("SELECT PAYMENTID, CLINIKID, TOTALAMOUNT, DATUM FROM FKBETALNING"),
              ElementsAre("40000000001|K8|-1|2024-03-05 10:20:30"));
  const std::string log = Log("GeneralError_");
  EXPECT_THAT(log, HasSubstr("TOTALAMOUNT \"1 500\" of payment 40000000001 is not an amount; written as -1"));
  EXPECT_THAT(log, HasSubstr("issue date \"28/2 2024\" of payment 40000000001 is not a date; written as now"));
  // The payment query is left closed after the write.
  EXPECT_FALSE(module_->WriteBack().queries.payment.Active());
}

TEST_F(PaymentWritesTest, APaidClaimIsPostedOnceOnTheUncancelledBasketOfItsClaim) {
  AddBookkeepingPracticeData();
  // Claim 5001 was claimed twice: the later basket's voucher was cancelled.
  AddBasket(1, 100, ", CLAIMID", ", '5001'");
  // Both baskets carry claim 5001, but only basket 1's voucher 100 gets the posting, because
  // basket 2's voucher is the cancelled one.
  AddBasket(2, 101, ", CLAIMID", ", '5001'", "'2024-01-10'");

  PaidClaim("40000000001", "5001", "800.40");
  // 800.40 posts as two rows on voucher 100, a debit on account 1580 and the matching credit on
  // 3010.
  EXPECT_THAT(PostedRows(), ElementsAre("100|1580|800.4|0|28", "100|3010|0|800.4|28"));

  // Written a second time: updated, not posted again; amount 0 keeps the amount.
  PaidClaim("40000000001", "5001", "0");
  Committed([&] {
    // This write adds a foreign id, an empty personal number and no original. The stored row takes
    // the new amount and foreign id but keeps the earlier personal number, and the empty original
    // reads back as null.
    SettlePaidClaim(module_->WriteBack(), module_->Bookkeeping(), "40000000001", "5001", "810", "X123", "", "", false);
  });
  EXPECT_THAT(Rows("SELECT PAYMENTID, CLAIMID, CLAIMAMOUNT, FOREIGN_IDENTITY_NUMBER, SOCIAL_SECURITY_NUMBER, "
                   "ORIGINAL_CLAIM_ID FROM FKBETCLAIM"),
              ElementsAre("40000000001|5001|810|X123|19121212-1212|null"));
  // Neither rewrite posted: the voucher rows are unchanged and Bokforing_ stayed empty.
  EXPECT_THAT(PostedRows(), ElementsAre("100|1580|800.4|0|28", "100|3010|0|800.4|28"));
  EXPECT_THAT(Log("Bokforing_"), IsEmpty());
}

TEST_F(PaymentWritesTest, ACancelledPaymentIsPostedNegativeWhateverSignFKGivesIt) {
  AddBookkeepingPracticeData();
  AddBasket(1, 100, ", CLAIMID", ", '5001'");
  AddBasket(2, 200, ", CLAIMID", ", '6001'");
  AddBasket(3, 300, ", CLAIMID", ", '7001'");

  // The cancelled claims name the claim they cancel as their original.
  PaidClaim("40000000002", "9001", "250", "5001", true);
  // A negative amount on a cancelled claim also posts negative, so baskets 100 and 200 get the
  // same rows.
  PaidClaim("40000000002", "9002", "-250", "6001", true);
  // The uncancelled -75.5 posts as given, which puts 1580 on the credit side, the reverse of the
  // 800.4 case.
  PaidClaim("40000000002", "7001", "-75.5");  // not cancelled: as given
  EXPECT_THAT(PostedRows(), ElementsAre("100|1580|0|250|28", "100|3010|250|0|28", "200|1580|0|250|28",
                                        "200|3010|250|0|28", "300|1580|0|75.5|28", "300|3010|75.5|0|28"));
}

TEST_F(PaymentWritesTest, APaidClaimWithoutItsBasketOrAmountIsReported) {
  AddBookkeepingPracticeData();
  // With no basket for claim 5999, the claim row is still written and the missing basket is only
  // logged, because PostAgencyVoucher never raises.
  PaidClaim("40000000003", "5999", "100");
  EXPECT_EQ(Scalar("SELECT CLAIMAMOUNT FROM FKBETCLAIM"), "100");
  EXPECT_THAT(Log("Bokforing_"),
              HasSubstr("Error in FKBetClaim2b_Write.Bokforing: no basket with a voucher, its events and its clinic "
                        "for CLAIMID = 5999"));

  // An amount WritePaidClaim cannot read raises invalid_argument and the transaction rolls back.
  // That leaves only the earlier claim row and the paid-claim query closed.
  RolledBack<std::invalid_argument>([&] {
    SettlePaidClaim(module_->WriteBack(), module_->Bookkeeping(), "40000000003", "6000", "1,5", "", "", "", false);
  });
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM FKBETCLAIM"), "1");
  EXPECT_FALSE(module_->WriteBack().queries.paidClaim.Active());
}

}  // namespace
}  // namespace vardbro
