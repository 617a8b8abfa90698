/*
 * Checks the claim store against tables emptied before each case. Each case stores answers with
 * the head and line writers inside a transaction on database2, checks the rows with SQL on the
 * shared database, and reads them back through ReadStoredClaimAnswer. The Item and ClaimAnswer
 * helpers build answers of either version, and Store picks the matching writers at compile time.
 * Attempt counting is checked through UnprocessedClaimHeads, SetClaimHeadProcessed and
 * CountClaimHeadAttempt, including whether they join a transaction the caller has open.
 */
#include "db/journal/claim_store.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "db/odbc/transaction.h"
#include "support/data_module_harness.h"

namespace vardbro {
namespace {

using tanden::ClaimItemStatusType;
using tanden::ClaimStatusType;

// Builds one item result; passing std::nullopt as the comment gives a line without FK's prose, as
// an approved line usually is.
tanden::ClaimItemResultType Item(std::string id, ClaimItemStatusType status, std::optional<std::string> comment) {
  tanden::ClaimItemResultType item;
  item.itemId = std::move(id);
  item.status = status;
  item.reimbursementComment = std::move(comment);
  return item;
}

// Works for both the v3 and v4 answer types because they share these field names. requestId is
// always "req-1", so a read that returns "req-7" shows that the request-id comes from the journal
// row. A claim-id or amount left out stays unset, so the head gets NULL in that column.
template <class Answer>
Answer ClaimAnswer(ClaimStatusType status, std::optional<std::string> claimId, std::optional<std::string> amount,
                   std::vector<tanden::ClaimItemResultType> items = {}) {
  Answer answer;
  answer.requestId = "req-1";
  answer.claimStatus = status;
  if (claimId) answer.claimId = tanden::Decimal(*claimId);
  if (amount) answer.claimAmount = tanden::Decimal(*amount);
  answer.itemResult = std::move(items);
  return answer;
}

class ClaimStoreTest : public testing::UpgradedDatabaseSuite {
 protected:
  void SetUp() override {
    // Emptying FIELDCOUNTERS makes every case's first CLAIMLINES number 1. Only journal numbers 7
    // and 8 get journal rows; heads for other numbers are written without one.
    sharedDatabase->Execute(
        "DELETE FROM CLAIMHEAD; DELETE FROM CLAIMLINES; DELETE FROM FIELDCOUNTERS; DELETE FROM FK;"
        "INSERT INTO FK (FKLOPNR, REQUESTID) VALUES (7, 'req-7'), (8, 'req-8')");
    module_ = harness_.Connected(*sharedDatabase);
  }

  // Head and lines in one transaction of the caller's, as the answer
  // processing stores an answer it could not apply; a v3 answer with the v3
  // writers.
  template <class Answer>
  void Store(int32_t fklopnr, const Answer& answer) {
    Transaction transaction(module_->database2);
    if constexpr (std::is_same_v<Answer, tanden::SubmitClaimResponse3Type>) {
      WriteClaimHead3(*module_, fklopnr, answer);
      WriteClaimLines3(*module_, fklopnr, answer);
    } else {
      WriteClaimHead(*module_, fklopnr, answer);
      WriteClaimLines(*module_, fklopnr, answer);
    }
    // Committed only when both writers returned, so a case sees the head and its lines together or
    // not at all.
    transaction.Commit();
  }

  // Scalar returns text, so counts are compared as strings such as "0".
  std::string Rows(const std::string& table) { return sharedDatabase->Scalar("SELECT COUNT(*) FROM " + table); }

  testing::DataModuleHarness harness_;
  std::unique_ptr<DataModule> module_;
};

TEST_F(ClaimStoreTest, AStoredAnswerIsReadBackAsItWasWritten) {
  // A v3 answer with an amount, a denied line with FK's comment and an
  // approved one whose comment is not kept.
  const auto v3 = ClaimAnswer<tanden::SubmitClaimResponse3Type>(
      ClaimStatusType::D, "4711", "1234.50",
      {Item("2", ClaimItemStatusType::D, "Åtgärden är inte ersättningsberättigande"),
       Item("1", ClaimItemStatusType::A, "Godkänd")});
  Store(7, v3);
  // Traced: a denied claim is stored as FKGODKAND 'F' and STATUS 'D', then the claim-id 4711, the
  // amount, PROCESSEDCOUNT 0, and no PROCESSEDMESSAGE until an attempt is recorded.
  EXPECT_EQ(
      sharedDatabase->Scalar("SELECT FKGODKAND || STATUS || CLAIMID || '|' || CLAIMAMOUNT || '|' || PROCESSEDCOUNT "
                             "|| '|' || COALESCE(PROCESSEDMESSAGE, 'null') FROM CLAIMHEAD WHERE FKLOPNR = 7"),
      "FD4711|1234.50|0|null");
  // Lines are numbered 1 and 2 in the answer's order, so item 2 comes before item 1. The approved
  // line contributes nothing after its last colon because its comment is not stored.
  EXPECT_EQ(
      sharedDatabase->Scalar("SELECT string_agg(LOPNR || ':' || ITEMID || STATUS || ':' || REIMBURSMENTCOMMENT, ',' "
                             "ORDER BY LOPNR) FROM CLAIMLINES WHERE FKLOPNR = 7"),
      "1:2D:Åtgärden är inte ersättningsberättigande,2:1A:");
  // One draw per written line leaves the counter at 2.
  EXPECT_EQ(sharedDatabase->Scalar("SELECT COUNTER FROM FIELDCOUNTERS WHERE TABLENAME = 'CLAIMLINES'"), "2");

  const auto read = ReadStoredClaimAnswer(*module_, 7);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->requestId, "req-7");  // from the journal row, not the answer
  EXPECT_EQ(read->claimId, tanden::Decimal("4711"));
  ASSERT_TRUE(read->claimAmount.has_value());
  // Compared as currency so that "1234.5" and "1234.50" both pass; the text read back is printed
  // when the check fails.
  EXPECT_EQ(ParseCurrency(read->claimAmount->Text()), ParseCurrency("1234.50")) << read->claimAmount->Text();
  EXPECT_EQ(read->claimStatus, ClaimStatusType::D);
  ASSERT_EQ(read->itemResult.size(), 2u);
  EXPECT_EQ(read->itemResult[0].itemId, "2");
  EXPECT_EQ(read->itemResult[0].status, ClaimItemStatusType::D);
  EXPECT_EQ(read->itemResult[0].reimbursementComment, "Åtgärden är inte ersättningsberättigande");
  EXPECT_EQ(read->itemResult[1].itemId, "1");
  EXPECT_EQ(read->itemResult[1].status, ClaimItemStatusType::A);
  // The comment dropped on write reads back as no comment, not as "Godkänd".
  EXPECT_EQ(read->itemResult[1].reimbursementComment, std::nullopt);

  // A v4 answer without amount or claim-id, without lines.
  Store(8, ClaimAnswer<tanden::SubmitClaimResponse4Type>(ClaimStatusType::P, std::nullopt, std::nullopt));
  // "PPnull-1" is P twice for a pending claim, then 'null' for the NULL claim-id and -1 for the
  // NULL amount.
  EXPECT_EQ(
      sharedDatabase->Scalar("SELECT FKGODKAND || STATUS || COALESCE(CLAIMID, 'null') || COALESCE(CLAIMAMOUNT, -1) "
                             "FROM CLAIMHEAD WHERE FKLOPNR = 8"),
      "PPnull-1");
  const auto pending = ReadStoredClaimAnswer(*module_, 8);
  ASSERT_TRUE(pending.has_value());
  EXPECT_EQ(pending->requestId, "req-8");
  EXPECT_EQ(pending->claimId, std::nullopt);
  EXPECT_EQ(pending->claimAmount, std::nullopt);
  EXPECT_EQ(pending->claimStatus, ClaimStatusType::P);
  EXPECT_TRUE(pending->itemResult.empty());

  // Journal number 9 has no head at all.
  EXPECT_EQ(ReadStoredClaimAnswer(*module_, 9), std::nullopt);
  // A head whose journal row is gone is still read, so its processing can end it.
  sharedDatabase->Execute("DELETE FROM FK WHERE FKLOPNR = 8");
  ASSERT_TRUE(ReadStoredClaimAnswer(*module_, 8).has_value());
  // Once the journal row is deleted, the request-id reads as empty rather than the head being
  // skipped.
  EXPECT_EQ(ReadStoredClaimAnswer(*module_, 8)->requestId, "");
}

TEST_F(ClaimStoreTest, EveryStatusSurvivesItsLetterAndUnknownLettersReadAsDenied) {
  struct Case {
    ClaimStatusType status;
    // FKGODKAND first, then STATUS: approved is T/A, M is M/M, P is P/P and denied is F/D.
    const char* letters;  // FKGODKAND, STATUS
  } cases[] = {
      {ClaimStatusType::A, "TA"}, {ClaimStatusType::M, "MM"}, {ClaimStatusType::P, "PP"}, {ClaimStatusType::D, "FD"}};
  int32_t fklopnr = 100;
  for (const Case& c : cases) {
    // Journal numbers 101 to 104, one per case, so the heads never collide.
    ++fklopnr;
    Store(fklopnr, ClaimAnswer<tanden::SubmitClaimResponse4Type>(c.status, "1", "1"));
    EXPECT_EQ(
        sharedDatabase->Scalar("SELECT FKGODKAND || STATUS FROM CLAIMHEAD WHERE FKLOPNR = " + std::to_string(fklopnr)),
        c.letters);
    EXPECT_EQ(ReadStoredClaimAnswer(*module_, fklopnr)->claimStatus, c.status) << c.letters;
  }

  const std::vector<ClaimItemStatusType> items = {ClaimItemStatusType::A, ClaimItemStatusType::S,
                                                  ClaimItemStatusType::R, ClaimItemStatusType::N,
                                                  ClaimItemStatusType::D};
  std::vector<tanden::ClaimItemResultType> lines;
  // Item-ids run from "1" to "5" in the order of items, so ordering by LOPNR yields "ASRND".
  for (size_t i = 0; i < items.size(); ++i) lines.push_back(Item(std::to_string(i + 1), items[i], std::nullopt));
  Store(200, ClaimAnswer<tanden::SubmitClaimResponse3Type>(ClaimStatusType::A, "1", "1", lines));
  EXPECT_EQ(sharedDatabase->Scalar("SELECT string_agg(STATUS, '' ORDER BY LOPNR) FROM CLAIMLINES WHERE FKLOPNR = 200"),
            "ASRND");
  const auto read = ReadStoredClaimAnswer(*module_, 200);
  ASSERT_EQ(read->itemResult.size(), items.size());
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(read->itemResult[i].status, items[i]) << i;

  // Letters the program never writes (a row changed by hand) count as denied.
  sharedDatabase->Execute("UPDATE CLAIMHEAD SET STATUS = 'X' WHERE FKLOPNR = 200; UPDATE CLAIMLINES SET STATUS = NULL");
  const auto odd = ReadStoredClaimAnswer(*module_, 200);
  // Both 'X' on the head and NULL on the lines fall through to denied.
  EXPECT_EQ(odd->claimStatus, ClaimStatusType::D);
  for (const auto& item : odd->itemResult) EXPECT_EQ(item.status, ClaimItemStatusType::D);
}

TEST_F(ClaimStoreTest, AnAnswerThatDoesNotFitRaisesAndLeavesNothing) {
  // 300 characters, longer than the 255-character REIMBURSMENTCOMMENT column.
  const std::string longComment(300, 'k');
  struct Case {
    const char* what;
    tanden::SubmitClaimResponse4Type answer;
  } cases[] = {
      {"claim-id of 11 characters",
       ClaimAnswer<tanden::SubmitClaimResponse4Type>(ClaimStatusType::A, "12345678901", "10")},
      {"amount with a comma", ClaimAnswer<tanden::SubmitClaimResponse4Type>(ClaimStatusType::A, "1", "10,50")},
      {"item-id that is no number",
       ClaimAnswer<tanden::SubmitClaimResponse4Type>(
           ClaimStatusType::A, "1", "10",
           {Item("1", ClaimItemStatusType::A, std::nullopt), Item("x2", ClaimItemStatusType::A, std::nullopt)})},
  };
  for (const Case& c : cases) {
    Transaction work(module_->database2);
    // The first two cases raise in WriteClaimHead before anything is written. In the item-id case
    // the head is written and WriteClaimLines raises, so only the rollback removes that head.
    EXPECT_THROW(
        {
          WriteClaimHead(*module_, 7, c.answer);
          WriteClaimLines(*module_, 7, c.answer);
        },
        std::invalid_argument)
        << c.what;
    work.Rollback();  // the caller keeps the answer and rolls its store back
    EXPECT_EQ(Rows("CLAIMHEAD"), "0") << c.what;
    EXPECT_EQ(Rows("CLAIMLINES"), "0") << c.what;
  }
  // The bad item-id is found before any line number is drawn.
  EXPECT_EQ(sharedDatabase->Scalar("SELECT COUNT(*) FROM FIELDCOUNTERS WHERE TABLENAME = 'CLAIMLINES'"), "0");

  // A database error reaches the caller too: the head of a journal number is stored once.
  Store(7, ClaimAnswer<tanden::SubmitClaimResponse4Type>(ClaimStatusType::A, "1234567890", "10"));
  // The stored claim-id "1234567890" has exactly ten characters, the CLAIMID width, so it fits. A
  // second head for 7 is then refused by the database, and the error surfaces as some
  // std::exception rather than std::invalid_argument.
  EXPECT_THROW(WriteClaimHead(*module_, 7, ClaimAnswer<tanden::SubmitClaimResponse4Type>(ClaimStatusType::A, "1", "1")),
               std::exception);

  // FK's prose is cut to its column rather than refused.
  Store(8, ClaimAnswer<tanden::SubmitClaimResponse4Type>(ClaimStatusType::D, "1", "0",
                                                         {Item("3", ClaimItemStatusType::D, longComment)}));
  // Cut to the first 255 characters and kept, not refused.
  EXPECT_EQ(ReadStoredClaimAnswer(*module_, 8)->itemResult.at(0).reimbursementComment, longComment.substr(0, 255));
}

TEST_F(ClaimStoreTest, EveryAttemptIsCountedWhateverItsMessage) {
  Store(7, ClaimAnswer<tanden::SubmitClaimResponse4Type>(ClaimStatusType::A, "1", "10"));
  Store(8, ClaimAnswer<tanden::SubmitClaimResponse4Type>(ClaimStatusType::A, "2", "10"));
  // Both new heads have PROCESSEDCOUNT 0 and are listed in ascending order.
  EXPECT_EQ(UnprocessedClaimHeads(*module_), (std::vector<int32_t>{7, 8}));

  // 34 characters of prose plus 26 'x' make 60, beyond the 32-character PROCESSEDMESSAGE.
  const std::string sixty = "Kundkorgen kunde inte uppdateras: " + std::string(26, 'x');
  ASSERT_EQ(sixty.size(), 60u);
  CountClaimHeadAttempt(*module_, 7, "can't update M_HANDELSE");
  CountClaimHeadAttempt(*module_, 7, sixty);
  // Two attempts give a count of 2; only the last message is kept, cut to 32 characters.
  EXPECT_EQ(sharedDatabase->Scalar("SELECT PROCESSEDCOUNT || '|' || PROCESSEDMESSAGE FROM CLAIMHEAD WHERE FKLOPNR = 7"),
            "2|" + sixty.substr(0, 32));

  SetClaimHeadProcessed(*module_, 8, kClaimHeadApplied, "OK");
  // The final code replaces the count, so count and message concatenate to "100OK".
  EXPECT_EQ(sharedDatabase->Scalar("SELECT PROCESSEDCOUNT || PROCESSEDMESSAGE FROM CLAIMHEAD WHERE FKLOPNR = 8"),
            "100OK");
  // Head 8 drops out because 100 is not below kClaimHeadAttempts.
  EXPECT_EQ(UnprocessedClaimHeads(*module_), (std::vector<int32_t>{7}));

  // In the caller's transaction: rolled back with its write-back.
  Transaction work(module_->database2);
  SetClaimHeadProcessed(*module_, 7, kClaimHeadBasketMissing, "ERROR: Kundkorg saknas");
  // The call leaves the caller's transaction open; it joined that transaction instead of
  // committing one of its own.
  EXPECT_TRUE(module_->database2.InTransaction());
  work.Rollback();
  // The rollback undoes the final code, and the count returns to 2.
  EXPECT_EQ(sharedDatabase->Scalar("SELECT PROCESSEDCOUNT FROM CLAIMHEAD WHERE FKLOPNR = 7"), "2");

  // Traced: 9 plus one more attempt gives 10, which is not below kClaimHeadAttempts, so head 7 is
  // no longer listed.
  sharedDatabase->Execute("UPDATE CLAIMHEAD SET PROCESSEDCOUNT = 9 WHERE FKLOPNR = 7");
  CountClaimHeadAttempt(*module_, 7, "once more");
  EXPECT_TRUE(UnprocessedClaimHeads(*module_).empty());  // the tenth failure ends the retries
  SetClaimHeadProcessed(*module_, 42, 100, "OK");        // no head: nothing
  // Still two rows: setting an outcome for 42 created no head.
  EXPECT_EQ(Rows("CLAIMHEAD"), "2");
}

}  // namespace
}  // namespace vardbro
