/*
 * Tests the claim-answer write-back end to end against a shared test database. Each test delivers
 * a built answer the way the fetch loop does: the answer is first kept in FKSVAR, then accepted in
 * an AnswerScope. The test then reads back basket, line, journal, stored-head and voucher rows as
 * strings. The cases are an approved answer delivered twice, error result texts, a deleted basket,
 * an item-id that is no number, an answer another run settled first, an unknown request-id,
 * quick-run codes, a database that refuses the write, and a plain ClaimResponse.
 */
#include "inbound/claim_responses.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/journal/answer_store.h"
#include "db/journal/claim_store.h"
#include "db/writeback/testing/write_back_fixture.h"
#include "inbound/claim_heads.h"

namespace vardbro {
namespace {

using tanden::ClaimItemStatusType;
using tanden::ClaimStatusType;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// One item result to build; an empty comment leaves reimbursementComment unset on the item.
struct Line {
  std::string itemId;
  ClaimItemStatusType status;
  std::string comment;
};

// Builds a v4 submit answer whose claimId is always 5001; an empty amount leaves claimAmount
// unset. Commentary i gets the number i+1 and the code "K" plus i+1, so {"Se över", "Tack"}
// becomes {"1", "K1", "Se över"} and {"2", "K2", "Tack"}.
tanden::SubmitClaimResponse4Type SubmitAnswer(std::string requestId, ClaimStatusType status, std::string amount,
                                              std::vector<Line> lines, std::vector<std::string> commentaries = {}) {
  tanden::SubmitClaimResponse4Type answer;
  answer.requestId = std::move(requestId);
  answer.claimId = tanden::Decimal("5001");
  answer.claimStatus = status;
  if (!amount.empty()) answer.claimAmount = tanden::Decimal(std::move(amount));
  for (Line& line : lines) {
    tanden::ClaimItemResultType item;
    item.itemId = line.itemId;
    item.status = line.status;
    if (!line.comment.empty()) item.reimbursementComment = line.comment;
    answer.itemResult.push_back(std::move(item));
  }
  for (size_t i = 0; i < commentaries.size(); ++i) {
    answer.commentary.push_back({std::to_string(i + 1), "K" + std::to_string(i + 1), commentaries[i]});
  }
  return answer;
}

// Basket 1 (voucher 100, clinic 7, lines with item-ids 1 and 2), sent to FK
// as journal row 30 under request-id "req-30"; bookkeeping on.
class ClaimResponseTest : public testing::WriteBackSuite {
 protected:
  void SetUp() override {
    WriteBackSuite::SetUp();
    for (const char* table : {"FK", "FKMESSAGES", "CLAIMHEAD", "CLAIMLINES", "FKSVAR"}) {
      sharedDatabase->Execute(std::string("DELETE FROM ") + table);
    }
    AddBookkeepingPracticeData();
    AddBasket(1, 100, ", FKLOPNR", ", 30");
    sharedDatabase->Execute(
        "UPDATE M_HANDELSE SET ITEMID = 1 WHERE HANDELSENR = 10;"
        "INSERT INTO M_HANDELSE (HANDELSENR, VERIFIKATIONNR, KUNDKORGNR, KLINIKNR, KASSANR, ITEMID)"
        " VALUES (11, 100, 1, 7, 5, 2);"
        "INSERT INTO FK (FKLOPNR, REQUESTID, FKMESSAGE, TID, KLINIKNR, QUICKREQUESTCOUNT)"
        " VALUES (30, 'req-30', 'OK:', '2024-03-05 10:00:00', 7, 3)");
  }

  // The answer as the fetch loop hands on one FK delivered: kept first.
  KeptAnswer Deliver(const tanden::SubmitClaimResponseFields& answer) {
    // The record is stored before the answer is accepted, so the kept answer has an FKSVAR number
    // that the write-back can settle through the scope. The KeptAnswer is returned so tests can
    // read its settled flag and failure text.
    DeliveredAnswerRecord record;
    record.requestId = answer.requestId;
    record.slotName = "SubmitClaimResponse.v4";
    record.text = "<FK.TV.GetMessageResponse/>";
    KeptAnswer kept{.number = StoreDeliveredAnswer(*module_, record)};
    AnswerScope scope{run_, *module_, &kept};
    AcceptSubmitClaimResponseV4(scope, &answer, true);
    return kept;
  }
  // Plays the scheduler's retry: a scope without a kept answer, and ReadClaimHead for each journal
  // number that UnprocessedClaimHeads lists. Tests call it twice to show that a marked head is not
  // taken up again.
  void RetryStoredAnswers() {
    AnswerScope scope{run_, *module_};
    for (const int32_t fklopnr : UnprocessedClaimHeads(*module_)) ReadClaimHead(scope, fklopnr);
  }

  // Each row helper returns one string per row with the fields joined by "|" and "null" for SQL
  // NULL, as the expectations read.
  std::vector<std::string> Basket() { return Rows("SELECT CLAIMID, STATUS, FKGODKAND, CLAIMAMOUNT FROM M_KUNDKORG"); }
  std::vector<std::string> Lines() {
    return Rows("SELECT ITEMID, STATUS, REIMBURSMENTCOMMENT FROM M_HANDELSE ORDER BY ITEMID");
  }
  std::vector<std::string> Journal() { return Rows("SELECT FKMESSAGE, QUICKREQUESTCOUNT FROM FK"); }
  std::vector<std::string> Heads() { return Rows("SELECT FKLOPNR, PROCESSEDCOUNT, PROCESSEDMESSAGE FROM CLAIMHEAD"); }
  // The FKSVAR status letter of the kept answer. The tests expect "A" once applied, "C" once
  // handed to the stored claim answers, and "P" while kept as delivered.
  std::string KeptState(const KeptAnswer& kept) {
    return Scalar("SELECT STATUS FROM FKSVAR WHERE SVARNR = " + std::to_string(kept.number));
  }

  // A full run under release 5; single tests switch it to Quick and name the polled journal row.
  FetchRun run_{.mode = FetchMode::Full, .fkRelease = 5};
};

TEST_F(ClaimResponseTest, AnApprovedClaimIsWrittenPostedAndSettledOnceAlsoWhenDeliveredTwice) {
  const auto answer = SubmitAnswer("req-30", ClaimStatusType::A, "1250.50",
                                   {{"1", ClaimItemStatusType::A, ""}, {"2", ClaimItemStatusType::A, ""}});
  const KeptAnswer kept = Deliver(answer);

  EXPECT_TRUE(kept.settled);
  EXPECT_EQ(KeptState(kept), "A");
  EXPECT_THAT(Basket(), ElementsAre("5001|A|T|1250.5"));
  EXPECT_THAT(Lines(), ElementsAre("1|A|", "2|A|"));
  // 2007 is the processed code, written into QUICKREQUESTCOUNT over the 3 left by SetUp.
  EXPECT_THAT(Journal(), ElementsAre("OK:|2007"));
  EXPECT_THAT(Rows("SELECT MEDDELANDE, RIKTNING FROM FKMESSAGES"), ElementsAre("OK:|2"));
  // The voucher posts 1250.5 as a debit on 1580 and a credit on 3010.
  const auto voucher = ElementsAre("100|1580|1250.5|0|1", "100|3010|0|1250.5|1");
  EXPECT_THAT(PostedRows(), voucher);
  EXPECT_EQ(run_.replyId, "req-30");
  EXPECT_EQ(run_.counters.claims, 1);
  // One claim answer counts as a claim and as an update, so Total is 1 + 1 = 2.
  EXPECT_EQ(run_.counters.Total(), 2);

  // FK delivering the same answer again changes nothing and posts nothing.
  Deliver(answer);
  EXPECT_THAT(Basket(), ElementsAre("5001|A|T|1250.5"));
  EXPECT_THAT(PostedRows(), voucher);
  // Nor is the second delivery stored as a head for the retry.
  EXPECT_THAT(Heads(), IsEmpty());
}

// The result text goes to the journal row (and the fetch command's reply).
TEST_F(ClaimResponseTest, DeniedItemsAndCommentariesMakeAnErrorResultText) {
  // One scenario: the answer, the basket row it must leave and the journal row it must leave.
  struct Case {
    const char* name;
    tanden::SubmitClaimResponse4Type answer;
    const char* basket;
    const char* journal;
  };
  // Denied items are listed as " ITEMIDn=comment," after "ERROR:". Commentaries come after
  // "\rKommentarer:\r" and are numbered by their position. Either way the journal keeps count 3.
  const std::vector<Case> cases = {
      {"denied claim, two denied items",
       SubmitAnswer(
           "req-30", ClaimStatusType::D, "0",
           {{"1", ClaimItemStatusType::D, "Ej ersättningsberättigad"}, {"2", ClaimItemStatusType::D, "Dubbel"}}),
       "5001|D|F|null", "ERROR: ITEMID1=Ej ersättningsberättigad, ITEMID2=Dubbel,|3"},
      {"approved with commentaries",
       SubmitAnswer("req-30", ClaimStatusType::A, "300", {{"1", ClaimItemStatusType::A, ""}}, {"Se över", "Tack"}),
       "5001|A|T|300", "ERROR:\rKommentarer:\r ITEMID1=Se över, ITEMID2=Tack,|3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases write the same basket and journal row, so these are reset before each case.
    sharedDatabase->Execute(
        "UPDATE M_KUNDKORG SET CLAIMID = NULL, STATUS = NULL, FKGODKAND = NULL, CLAIMAMOUNT = NULL;"
        "UPDATE FK SET FKMESSAGE = 'OK:', QUICKREQUESTCOUNT = 3");
    run_.commandAnswerText.clear();
    // This differs from "req-30" only in letter case. The check on responseId below requires the
    // match to ignore case and the reply to keep the command's spelling.
    module_->Context().requestId = "REQ-30";  // the command's own spelling
    const KeptAnswer kept = Deliver(c.answer);
    EXPECT_EQ(KeptState(kept), "A");
    EXPECT_THAT(Basket(), ElementsAre(c.basket));
    EXPECT_THAT(Journal(), ElementsAre(c.journal)) << "no 2007 for an error text";
    // The command's reply text is the journal text without the count.
    EXPECT_EQ(run_.commandAnswerText + "|3", c.journal);
    EXPECT_EQ(module_->Context().responseId, "REQ-30");
  }
}

// With no basket, the answer goes to CLAIMHEAD 30 (processed 0) and CLAIMLINES. The retry then
// marks it 200 with "ERROR: Kundkorg saknas", which has a space the journal text lacks, and a head
// marked 200 is not retried.
TEST_F(ClaimResponseTest, ADeletedBasketKeepsTheAnswerForTheRetryWhichMarksIt200) {
  sharedDatabase->Execute("DELETE FROM M_HANDELSE; DELETE FROM M_KUNDKORG");
  const KeptAnswer kept =
      Deliver(SubmitAnswer("req-30", ClaimStatusType::A, "99.5", {{"1", ClaimItemStatusType::A, ""}}));

  EXPECT_EQ(KeptState(kept), "C") << "handed to the stored claim answers, in the same transaction";
  EXPECT_THAT(Journal(), ElementsAre("ERROR:Kundkorg saknas|3"));
  EXPECT_THAT(Heads(), ElementsAre("30|0|null"));
  EXPECT_THAT(Rows("SELECT ITEMID, STATUS FROM CLAIMLINES"), ElementsAre("1|A"));

  RetryStoredAnswers();
  EXPECT_THAT(Heads(), ElementsAre("30|200|ERROR: Kundkorg saknas"));
  RetryStoredAnswers();  // nothing left to retry
  EXPECT_THAT(Heads(), ElementsAre("30|200|ERROR: Kundkorg saknas"));
  EXPECT_THAT(PostedRows(), IsEmpty());
}

TEST_F(ClaimResponseTest, TheRetryAppliesAStoredAnswerOnceOrLeavesABasketPaidByHandAlone) {
  // A line FK names with an item-id that is no number fails the whole
  // write-back; the answer is stored, nothing is half written.
  const KeptAnswer kept = Deliver(SubmitAnswer(
      "req-30", ClaimStatusType::A, "400", {{"1", ClaimItemStatusType::A, ""}, {"x2", ClaimItemStatusType::A, ""}}));
  // Neither the basket nor a stored head is written, and FKSVAR stays "P".
  EXPECT_EQ(KeptState(kept), "P") << "an item-id that is no number cannot be stored either: kept as delivered";
  EXPECT_THAT(Basket(), ElementsAre("null|null|null|null"));
  // Both lines keep their item-ids and nothing else.
  EXPECT_THAT(Lines(), ElementsAre("1|null|null", "2|null|null"));
  EXPECT_THAT(
      Log("GeneralError_"),
      HasSubstr("Error in Process_SubmitClaimResponse_v4: item-id \"x2\" is not a number in M_Handelse_Update"));
  EXPECT_THAT(Heads(), IsEmpty());

  // A stored answer whose lines are fine: applied by the retry, marked 100 in
  // its own write-back, and never again.
  Deliver(SubmitAnswer("req-30", ClaimStatusType::A, "400", {{"1", ClaimItemStatusType::A, ""}}));
  sharedDatabase->Execute("DELETE FROM FKSVAR");
  sharedDatabase->Execute(
      "INSERT INTO CLAIMHEAD (FKLOPNR, FKGODKAND, STATUS, CLAIMID, CLAIMAMOUNT, PROCESSEDCOUNT) "
      "VALUES (31, 'T', 'A', '5002', 250, 0);"
      "INSERT INTO CLAIMLINES (FKLOPNR, LOPNR, ITEMID, STATUS) VALUES (31, 1, 7, 'A');"
      "INSERT INTO FK (FKLOPNR, REQUESTID, FKMESSAGE) VALUES (31, 'req-31', 'OK:');");
  AddBasket(2, 200, ", FKLOPNR", ", 31");
  sharedDatabase->Execute("UPDATE M_HANDELSE SET ITEMID = 7 WHERE HANDELSENR = 20");
  // Two retries, yet the head ends at 100 "OK" and journal 31 gets 2007 once.
  RetryStoredAnswers();
  RetryStoredAnswers();
  EXPECT_THAT(Rows("SELECT KUNDKORGNR, CLAIMID, CLAIMAMOUNT FROM M_KUNDKORG ORDER BY 1"),
              ElementsAre("1|5001|400", "2|5002|250"));
  EXPECT_THAT(Rows("SELECT FKLOPNR, PROCESSEDCOUNT, PROCESSEDMESSAGE FROM CLAIMHEAD ORDER BY 1"),
              ElementsAre("31|100|OK"));
  EXPECT_THAT(Rows("SELECT FKMESSAGE, QUICKREQUESTCOUNT FROM FK WHERE FKLOPNR = 31"), ElementsAre("OK:|2007"));

  // Paid by hand meanwhile: 300, the basket untouched.
  sharedDatabase->Execute(
      "UPDATE CLAIMHEAD SET PROCESSEDCOUNT = 0, CLAIMAMOUNT = 999;"
      "UPDATE M_KUNDKORG SET CLAIMAMOUNT = 0.60 WHERE KUNDKORGNR = 2");
  // The stored amount 999 now differs from the basket's 0.60. The retry marks the head 300 and
  // leaves the basket amount at 0.6.
  RetryStoredAnswers();
  EXPECT_THAT(Rows("SELECT PROCESSEDCOUNT, PROCESSEDMESSAGE FROM CLAIMHEAD"),
              ElementsAre("300|OK: Probably Processed Manually"));
  EXPECT_THAT(Rows("SELECT CLAIMAMOUNT FROM M_KUNDKORG WHERE KUNDKORGNR = 2"), ElementsAre("0.6"));
}

// Two runs that apply the same kept answer (a command's fetch and the
// scheduler's retry): the one that settles it second loses its whole
// write-back, the voucher included.
TEST_F(ClaimResponseTest, AKeptAnswerAnotherRunSettledFirstIsNotAppliedAgain) {
  // The kept answer is built by hand rather than through Deliver, so its FKSVAR row can be marked
  // settled before it is accepted.
  DeliveredAnswerRecord record;
  record.requestId = "req-30";
  record.slotName = "SubmitClaimResponse.v4";
  record.text = "<FK.TV.GetMessageResponse/>";
  KeptAnswer kept{.number = StoreDeliveredAnswer(*module_, record)};
  sharedDatabase->Execute("UPDATE FKSVAR SET STATUS = 'A'");  // the other run committed first

  const auto answer = SubmitAnswer("req-30", ClaimStatusType::A, "75", {{"1", ClaimItemStatusType::A, ""}});
  AnswerScope scope{run_, *module_, &kept};
  AcceptSubmitClaimResponseV4(scope, &answer, true);
  // Nothing of the write-back lands, and the log names the kept answer's number.
  EXPECT_FALSE(kept.settled);
  EXPECT_THAT(Basket(), ElementsAre("null|null|null|null"));
  EXPECT_THAT(PostedRows(), IsEmpty());
  EXPECT_THAT(Heads(), IsEmpty()) << "not stored for a retry either";
  EXPECT_THAT(Log("GeneralError_"), HasSubstr("Error in Process_SubmitClaimResponse_v4: the delivered answer " +
                                              std::to_string(kept.number) + " is settled already"));
}

TEST_F(ClaimResponseTest, AnAnswerToNoJournaledRequestStaysKeptUnwritten) {
  // An answer whose request-id no journal row has; it has no item lines.
  const KeptAnswer kept = Deliver(SubmitAnswer("unknown", ClaimStatusType::A, "10", {}));
  EXPECT_FALSE(kept.settled);
  EXPECT_THAT(kept.failure, HasSubstr("no journal row has the request-id \"unknown\""));
  // The failure leaves the kept answer "P", and no stored head is made.
  EXPECT_EQ(KeptState(kept), "P");
  EXPECT_THAT(Heads(), IsEmpty());
}

// In a quick run on row 30 the applied answer leaves 1007. After the basket and kept answers are
// removed, the "Kundkorg saknas" failure leaves 3377.
TEST_F(ClaimResponseTest, AQuickRunWritesItsOwnCodesOnThePolledRow) {
  run_.mode = FetchMode::Quick;
  run_.quickJournal = 30;
  Deliver(SubmitAnswer("req-30", ClaimStatusType::A, "10", {{"1", ClaimItemStatusType::A, ""}}));
  EXPECT_THAT(Journal(), ElementsAre("OK:|1007"));

  sharedDatabase->Execute("DELETE FROM M_HANDELSE; DELETE FROM M_KUNDKORG; DELETE FROM FKSVAR");
  Deliver(SubmitAnswer("req-30", ClaimStatusType::A, "10", {}));
  EXPECT_THAT(Journal(), ElementsAre("ERROR:Kundkorg saknas|3377"));
}

// A database that refuses the write-back mid-way: nothing of it stays, the
// answer is stored for the retry (by the v4 writers when a v3 answer came
// under release 5), and a quick run says so on the polled row.
TEST_F(ClaimResponseTest, AWriteBackTheDatabaseRefusesIsRolledBackAndStoredForTheRetry) {
  // The trigger raises on every update of M_HANDELSE, so the write-back fails after the basket is
  // touched.
  sharedDatabase->Execute(
      "CREATE OR REPLACE FUNCTION refuse_basket() RETURNS trigger AS $$ BEGIN "
      "RAISE EXCEPTION 'basket locked by the audit'; END $$ LANGUAGE plpgsql;"
      "CREATE TRIGGER refuse_basket BEFORE UPDATE ON M_HANDELSE FOR EACH ROW EXECUTE FUNCTION refuse_basket()");
  // The v3 answer gets its fields by assigning the shared SubmitClaimResponseFields base from a
  // v4-built answer.
  tanden::SubmitClaimResponse3Type answer;
  static_cast<tanden::SubmitClaimResponseFields&>(answer) =
      SubmitAnswer("req-30", ClaimStatusType::A, "640", {{"1", ClaimItemStatusType::A, ""}});
  run_.mode = FetchMode::Quick;
  run_.quickJournal = 30;
  DeliveredAnswerRecord record;
  record.requestId = "req-30";
  record.slotName = "SubmitClaimResponse.v3";
  record.text = "<FK.TV.GetMessageResponse/>";
  KeptAnswer kept{.number = StoreDeliveredAnswer(*module_, record)};
  AnswerScope scope{run_, *module_, &kept};
  AcceptSubmitClaimResponseV3(scope, &answer, true);
  // The trigger is dropped straight away so the reads and the retry below are not refused.
  sharedDatabase->Execute("DROP TRIGGER refuse_basket ON M_HANDELSE");

  EXPECT_THAT(Log("GeneralError_"),
              HasSubstr("Error in Process_SubmitClaimResponse_v4: ERROR: basket locked by the audit"));
  EXPECT_THAT(Basket(), ElementsAre("null|null|null|null")) << "the basket's update went with the lines'";
  EXPECT_THAT(PostedRows(), IsEmpty());
  EXPECT_THAT(Heads(), ElementsAre("30|0|null"));
  EXPECT_EQ(KeptState(kept), "C");
  // FKMESSAGE keeps "OK:", and the quick run leaves 3007 on the polled row.
  EXPECT_THAT(Journal(), ElementsAre("OK:|3007"));
  // The claim is counted even though its write-back failed.
  EXPECT_EQ(run_.counters.claims, 1);

  // The retry applies it once the database lets it.
  run_.mode = FetchMode::Full;
  // The retry runs as a full run.
  RetryStoredAnswers();
  EXPECT_THAT(Basket(), ElementsAre("5001|A|T|640"));
  EXPECT_THAT(Heads(), ElementsAre("30|100|OK"));
  // Only now is the two-row voucher posted.
  EXPECT_THAT(PostedRows(), ::testing::SizeIs(2));
}

// A ClaimResponse with no failedReimbursement entries, applied without a kept answer.
TEST_F(ClaimResponseTest, AClaimAnswerWithoutFailedItemsIsApproved) {
  tanden::ClaimResponseType answer;
  answer.requestId = "req-30";
  answer.claimId = tanden::Decimal("5001");
  answer.claimAmount = tanden::Decimal("80");
  AnswerScope scope{run_, *module_};
  ProcessClaimResponse(scope, &answer);
  // Basket status stays null while FKGODKAND becomes "T"; the journal gets processed code 2005.
  EXPECT_THAT(Basket(), ElementsAre("5001|null|T|80"));
  EXPECT_THAT(Journal(), ElementsAre("OK:|2005"));
}

}  // namespace
}  // namespace vardbro
