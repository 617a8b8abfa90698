/*
 * Tests reading, restoring and taking back a basket's send marks against a shared database. The
 * fixture marks basket 1 sent under journal row 30 the way a submission does, snapshots both
 * tables as text rows, and restores in its own committed transaction. Each test can then compare
 * the state before marking with the state after restoring, and check that a guard that no longer
 * matches writes nothing.
 */
#include "db/writeback/basket_send_marks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/odbc/transaction.h"
#include "db/writeback/basket_writes.h"
#include "db/writeback/testing/write_back_fixture.h"

namespace vardbro {
namespace {

using ::testing::ElementsAre;

class BasketSendMarksTest : public testing::WriteBackSuite {
 protected:
  // Basket 1 as a submission marks it under journal row 30, on database1 as
  // the command does: the basket and its lines 10 and 11 (line 12 is the
  // basket's struck-out line, which the claim does not visit).
  void MarkSent() {
    // One transaction on database1 covers the basket and its events.
    Transaction work(module_->database1);
    ASSERT_TRUE(MarkBasketSent(module_->WriteBack(), 30, 1));
    // Therapy 101 gets item-id 1 with "T" and therapy 102 gets -1 with "F"; therapy 103's line is
    // not visited.
    SetEventSent(module_->WriteBack(), 1, "T", 101, 1);
    SetEventSent(module_->WriteBack(), -1, "F", 102, 1);
    work.Commit();
  }
  std::vector<std::string> State() {
    std::vector<std::string> rows =
        Rows("SELECT KUNDKORGNR, FKLOPNR, SKICKATDATUM, FKGODKAND FROM M_KUNDKORG ORDER BY 1");
    for (const std::string& line : Rows("SELECT HANDELSENR, SKICKADTILLFK, ITEMID FROM M_HANDELSE ORDER BY 1")) {
      rows.push_back(line);
    }
    return rows;
  }
  bool Restore(int32_t fklopnr, const BasketSendMarks& before) {
    Transaction work(module_->database1);
    const bool restored = RestoreBasketSendMarks(module_->WriteBack(), 1, fklopnr, before);
    work.Commit();
    return restored;
  }
};

TEST_F(BasketSendMarksTest, ASentBasketNamesItsClaimAndWhetherFkAnswered) {
  sharedDatabase->Execute(
      "INSERT INTO FK (FKLOPNR, REQUESTID) VALUES (30, 'aaaaaaaa-0000-4000-8000-000000000030');"
      "INSERT INTO M_KUNDKORG (KUNDKORGNR, FKLOPNR, SKICKATDATUM, FKGODKAND) VALUES"
      " (1, 30, NULL, NULL), (2, 30, '2026-11-02 10:05:59', NULL), (3, 30, '2026-11-02 10:05', 'T'),"
      " (4, 31, '2026-11-03 08:00', NULL), (5, NULL, '2026-11-04 09:30', 'F')");
  // Basket 2's seconds are cut from sentAt. Basket 4's journal row has no FK row, so its requestId
  // is empty. Basket 5 has no journal row, so fklopnr is 0. Basket 1 is unsent and basket 9 does
  // not exist.
  struct Case {
    int32_t basket;
    std::optional<SentClaim> claim;
  } cases[] = {
      {1, std::nullopt},
      {2, SentClaim{30, "aaaaaaaa-0000-4000-8000-000000000030", "2026-11-02 10:05", false}},
      {3, SentClaim{30, "aaaaaaaa-0000-4000-8000-000000000030", "2026-11-02 10:05", true}},
      {4, SentClaim{31, "", "2026-11-03 08:00", false}},  // its journal row is gone
      {5, SentClaim{0, "", "2026-11-04 09:30", true}},
      {9, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.basket);
    const std::optional<SentClaim> claim = SentBasketClaim(module_->WriteBack(), c.basket);
    ASSERT_EQ(claim.has_value(), c.claim.has_value());
    if (!claim) continue;
    EXPECT_EQ(claim->fklopnr, c.claim->fklopnr);
    EXPECT_EQ(claim->requestId, c.claim->requestId);
    EXPECT_EQ(claim->sentAt, c.claim->sentAt);
    EXPECT_EQ(claim->answered, c.claim->answered);
  }
}

TEST_F(BasketSendMarksTest, FksRefusalPutsBackWhatTheSubmissionMarked) {
  // The basket carries its validation's journal row and FK's earlier "F"; one
  // line was sent before, one never.
  sharedDatabase->Execute(
      "INSERT INTO M_KUNDKORG (KUNDKORGNR, FKLOPNR, FKGODKAND) VALUES (1, 77, 'F'), (2, 30, NULL);"
      "INSERT INTO M_HANDELSE (HANDELSENR, KUNDKORGNR, TERAPINR, SKICKADTILLFK, ITEMID) VALUES"
      " (10, 1, 101, 'T', 2), (11, 1, 102, NULL, NULL), (12, 1, 103, NULL, NULL), (13, 2, 101, 'T', 1)");
  // The snapshot is taken before marking, since the restore must put back exactly these rows.
  const std::vector<std::string> before = State();
  const BasketSendMarks marks = ReadBasketSendMarks(module_->WriteBack(), 1);

  MarkSent();
  ASSERT_NE(State(), before);
  // Restoring under row 30 brings back FKLOPNR 77, FKGODKAND "F" and each line's old SKICKADTILLFK
  // and ITEMID, while basket 2 stays untouched.
  EXPECT_TRUE(Restore(30, marks));
  EXPECT_EQ(State(), before);

  // Not sent any more, or sent under another claim since (FK's answer, an
  // operator, a new submission): nothing is put back.
  EXPECT_FALSE(Restore(30, marks));
  MarkSent();
  // Moves the basket to another journal row, as an answer or an operator could.
  sharedDatabase->Execute("UPDATE M_KUNDKORG SET FKLOPNR = 40 WHERE KUNDKORGNR = 1");
  const std::vector<std::string> movedOn = State();
  // Under row 40 the guard for row 30 fails, so neither the basket nor its lines change.
  EXPECT_FALSE(Restore(30, marks));
  EXPECT_EQ(State(), movedOn);
  EXPECT_THAT(Rows("SELECT FKLOPNR FROM M_KUNDKORG WHERE KUNDKORGNR = 1"), ElementsAre("40"));
}

TEST_F(BasketSendMarksTest, AReversalFkRefusedIsTakenBackOnlyWhileItIsTheBasketsUnansweredOne) {
  sharedDatabase->Execute(
      "INSERT INTO M_KUNDKORG (KUNDKORGNR, REV_FKLOPNR, REV_CLAIM_SKICKADDATUM, REV_CLAIM_SVARDATUM) VALUES"
      " (1, NULL, NULL, NULL), (2, 50, '2026-11-02 10:00', '2026-11-03 10:00'), (3, 40, NULL, NULL)");
  // Read before the reversal is marked, so that the take-back can restore 40.
  const std::optional<int64_t> earlier = BasketReversalJournalRow(module_->WriteBack(), 3);
  EXPECT_EQ(earlier, 40);
  EXPECT_EQ(BasketReversalJournalRow(module_->WriteBack(), 1), std::nullopt);
  Committed([&] {
    ASSERT_TRUE(MarkBasketReversalSent(module_->WriteBack(), 60, "1"));
    ASSERT_TRUE(MarkBasketReversalSent(module_->WriteBack(), 61, "3"));
  });
  Committed([&] {
    // Basket 1 was sent under 60, not 61.
    EXPECT_FALSE(TakeBackBasketReversal(module_->WriteBack(), 1, 61, std::nullopt)) << "another reversal's row";
    // REV_CLAIM_SVARDATUM is set, so the answered reversal stays.
    EXPECT_FALSE(TakeBackBasketReversal(module_->WriteBack(), 2, 50, std::nullopt)) << "FK answered it";
    EXPECT_TRUE(TakeBackBasketReversal(module_->WriteBack(), 1, 60, std::nullopt));
    EXPECT_TRUE(TakeBackBasketReversal(module_->WriteBack(), 3, 61, earlier));
    EXPECT_FALSE(TakeBackBasketReversal(module_->WriteBack(), 3, 61, earlier)) << "taken back already";
  });
  // Basket 3 is back at its earlier row 40 and basket 1 at NULL, both without a send date, while
  // basket 2 keeps its answered reversal.
  EXPECT_THAT(Rows("SELECT KUNDKORGNR, REV_FKLOPNR, REV_CLAIM_SKICKADDATUM, REV_CLAIM_SVARDATUM FROM M_KUNDKORG "
                   "ORDER BY 1"),
              ElementsAre("1|null|null|null", "2|50|2026-11-02 10:00:00|2026-11-03 10:00:00", "3|40|null|null"));
}

}  // namespace
}  // namespace vardbro
