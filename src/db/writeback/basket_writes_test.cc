/*
 * Tests the basket write-backs against the fixture's shared database by seeding M_KUNDKORG,
 * M_HANDELSE and M_VERIFIKATION rows, running the writes inside a transaction and reading back the
 * stored rows as "|"-joined text, with "null" for NULL. Each test checks both the rows a call must
 * change and neighbouring rows that must stay untouched. Times come from the fixture's test clock,
 * so an advance between calls shows which call stamped a column. Committed and RolledBack run a
 * block in a transaction; RolledBack also expects the given exception, and later reads prove that
 * nothing was kept.
 */
#include "db/writeback/basket_writes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "db/odbc/transaction.h"
#include "db/writeback/testing/write_back_fixture.h"

namespace vardbro {
namespace {

using ::testing::ElementsAre;

class BasketWritesTest : public testing::WriteBackSuite {};

TEST_F(BasketWritesTest, ASentClaimMarksTheBasketOnceAndItsEvents) {
  sharedDatabase->Execute(
      "INSERT INTO M_KUNDKORG (KUNDKORGNR, FKGODKAND, FKLOPNR) VALUES (1, 'T', 3), (2, 'T', 4);"
      "INSERT INTO M_HANDELSE (HANDELSENR, KUNDKORGNR, TERAPINR) VALUES (10, 1, 101), (11, 1, 102), (12, 2, 101)");
  // The marks are made in one database1 transaction and read only after Commit.
  Transaction work(module_->database1);
  // The first claim on basket 1 succeeds; later claims are made an hour later, so a changed
  // SKICKATDATUM would show up.
  EXPECT_TRUE(MarkBasketSent(module_->WriteBack(), 30, 1));
  TestClock().Advance(std::chrono::hours(1));
  // Refused: basket 1 already carries a sent date, and the stored date below remains the first
  // claim's time.
  EXPECT_FALSE(MarkBasketSent(module_->WriteBack(), 31, 1)) << "a basket sent already";
  EXPECT_FALSE(MarkBasketSent(module_->WriteBack(), 31, 9)) << "no such basket";
  // The expected rows show the effect: event 10 (basket 1, therapy 101) gets T and item 1, event
  // 11 gets F and item -1, and event 12 (basket 2, therapy 101) is set to F without an item.
  SetEventSent(module_->WriteBack(), 1, "T", 101, 1);
  SetEventSent(module_->WriteBack(), -1, "F", 102, 1);
  MarkEventNotSent(module_->WriteBack(), 101, 2);
  work.Commit();
  EXPECT_THAT(Rows("SELECT KUNDKORGNR, FKLOPNR, SKICKATDATUM, FKGODKAND FROM M_KUNDKORG ORDER BY 1"),
              ElementsAre("1|30|2024-03-05 10:20:30|null", "2|4|null|T"));
  EXPECT_THAT(Rows("SELECT HANDELSENR, SKICKADTILLFK, ITEMID FROM M_HANDELSE ORDER BY 1"),
              ElementsAre("10|T|1", "11|F|-1", "12|F|null"));
}

TEST_F(BasketWritesTest, TheValidatedAmountNeedsItsBasketAndAnAmount) {
  sharedDatabase->Execute(
      "INSERT INTO M_KUNDKORG (KUNDKORGNR) VALUES (1);"
      "INSERT INTO M_KUNDKORG (KUNDKORGNR, FKLOPNR, SKICKATDATUM) VALUES (3, 20, '2024-03-01 09:00')");
  Committed([&] { SetBasketClaimAnswer(module_->WriteBack(), 1, 30, "1499.90"); });
  // A basket that was not sent takes both the journal number and the amount.
  EXPECT_EQ(Scalar("SELECT FKLOPNR || '|' || VALIDATECLAIMAMOUNT FROM M_KUNDKORG WHERE KUNDKORGNR = 1"), "30|1499.90");
  // Validated after it was sent: FK's answer to the claim must still find it.
  Committed([&] { SetBasketClaimAnswer(module_->WriteBack(), 3, 31, "650"); });
  // Basket 3 already has journal number 20, so it keeps 20 and only the amount is written, stored
  // with two decimals ("650" reads back as 650.00).
  EXPECT_EQ(Scalar("SELECT FKLOPNR || '|' || VALIDATECLAIMAMOUNT FROM M_KUNDKORG WHERE KUNDKORGNR = 3"), "20|650.00");

  // Basket 2 does not exist, which raises std::runtime_error; an empty amount and one with a comma
  // as the decimal separator raise std::invalid_argument.
  RolledBack<std::runtime_error>([&] { SetBasketClaimAnswer(module_->WriteBack(), 2, 31, "0"); });
  RolledBack<std::invalid_argument>([&] { SetBasketClaimAnswer(module_->WriteBack(), 1, 31, ""); });
  RolledBack<std::invalid_argument>([&] { SetBasketClaimAnswer(module_->WriteBack(), 1, 31, "1499,90"); });
  // Basket 1 still holds the first answer, so none of the three failed calls wrote anything.
  EXPECT_EQ(Scalar("SELECT FKLOPNR || '|' || VALIDATECLAIMAMOUNT FROM M_KUNDKORG WHERE KUNDKORGNR = 1"), "30|1499.90");
}

TEST_F(BasketWritesTest, AReversalIsMarkedSentAndItsAnswerCancelsTheNegativeVoucher) {
  sharedDatabase->Execute(
      "INSERT INTO M_VERIFIKATION (VERIFIKATIONNR) VALUES (-5), (6), (-7);"
      "INSERT INTO M_KUNDKORG (KUNDKORGNR, VERIFIKATIONNR) VALUES (1, -5), (2, 6), (3, -7)");
  Committed([&] {
    // Baskets are named as text here; 1 and 2 are marked, and a second mark of basket 1 returns
    // false.
    EXPECT_TRUE(MarkBasketReversalSent(module_->WriteBack(), 60, "1"));
    EXPECT_TRUE(MarkBasketReversalSent(module_->WriteBack(), 61, "2"));
    EXPECT_FALSE(MarkBasketReversalSent(module_->WriteBack(), 63, "1")) << "a reversal sent already";
  });
  // "3a" is not a whole number, so the call throws before anything is written; basket 3 stays all
  // null below.
  RolledBack<std::invalid_argument>([&] { MarkBasketReversalSent(module_->WriteBack(), 62, "3a"); });

  // The answers come an hour after the sends, which separates the sent and answer timestamps in
  // the rows below.
  TestClock().Advance(std::chrono::hours(1));
  Committed([&] {
    WriteBasketReversalAnswer(module_->WriteBack(), 60, "K123", "A");
    // An empty case id is stored as an empty string, not as NULL, as row 2 shows.
    WriteBasketReversalAnswer(module_->WriteBack(), 61, "", "D");
  });
  EXPECT_THAT(Rows("SELECT KUNDKORGNR, REV_FKLOPNR, REV_CLAIM_SKICKADDATUM, REV_CLAIM_SVARDATUM, REV_CLAIM_STATUS, "
                   "REV_CLAIM_CORR_CASE_ID FROM M_KUNDKORG ORDER BY 1"),
              ElementsAre("1|60|2024-03-05 10:20:30|2024-03-05 11:20:30|A|K123",
                          "2|61|2024-03-05 10:20:30|2024-03-05 11:20:30|D|", "3|null|null|null|null|null"));
  // Only a negative (cancelling) voucher of the reversed basket is marked.
  EXPECT_THAT(Rows("SELECT VERIFIKATIONNR, MAKULERAD FROM M_VERIFIKATION ORDER BY 1"),
              ElementsAre("-7|null", "-5|2024-03-05 11:20:30", "6|null"));
}

TEST_F(BasketWritesTest, ALineVerdictIsWrittenOnlyWhenOneEventHasTheItem) {
  sharedDatabase->Execute(
      "INSERT INTO M_HANDELSE (HANDELSENR, KUNDKORGNR, ITEMID, STATUS, REIMBURSMENTCOMMENT) VALUES"
      " (1, 8, 1, NULL, 'old'), (2, 8, 2, 'A', 'old'), (3, 8, 3, NULL, NULL), (4, 8, 3, NULL, NULL), (5, 9, 1, NULL, "
      "NULL)");
  // Item 2 is named twice: its last verdict counts. Item 3 belongs to two
  // events, item 4 to none; basket 9 is another basket's.
  Committed([&] {
    // Expected outcome: item 1 is written on event 1, item 2 ends with A and an empty comment,
    // item 3 (two events) and item 4 (no event) write nothing, and event 5 of basket 9 is
    // untouched even though it has item 1.
    SetEventVerdicts(
        module_->WriteBack(), 8,
        {{1, "D", "Saknar underlag"}, {2, "D", "first"}, {3, "D", "twice"}, {4, "D", "nobody"}, {2, "A", ""}});
    // An empty verdict list must change nothing.
    SetEventVerdicts(module_->WriteBack(), 8, {});
  });
  EXPECT_THAT(Rows("SELECT HANDELSENR, STATUS, REIMBURSMENTCOMMENT FROM M_HANDELSE ORDER BY 1"),
              ElementsAre("1|D|Saknar underlag", "2|A|", "3|null|null", "4|null|null", "5|null|null"));
}

}  // namespace
}  // namespace vardbro
