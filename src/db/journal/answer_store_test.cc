/*
 * Runs the answer store against a real test database through DataModuleHarness, with FKSVAR,
 * FIELDCOUNTERS and FK emptied before each test. The tests cover how rows are stored and cut to
 * width, refused input, settling only inside a database2 transaction, a race between two
 * connections settling the same answer, the pending list's order, finding an already kept part,
 * and counting failures up to the limit. Rows are checked by reading FKSVAR directly through
 * sharedDatabase, apart from the module's own connections.
 */
#include "db/journal/answer_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "db/odbc/database_error.h"
#include "db/odbc/transaction.h"
#include "support/data_module_harness.h"
#include "support/gate.h"

namespace vardbro {
namespace {

using namespace std::chrono_literals;

// Every helper answer has the same organisation, clinic and slot, is pending and has an empty
// message. Only the request-id and the text vary.
DeliveredAnswerRecord Answer(std::string requestId, std::string text = "<svar/>") {
  return DeliveredAnswerRecord{
      "556677-8899", "K1", std::move(requestId), "SubmitClaimResponse.v4", std::move(text), AnswerState::Pending, ""};
}

class AnswerStoreTest : public testing::UpgradedDatabaseSuite {
 protected:
  void SetUp() override {
    // Emptying FIELDCOUNTERS makes every test draw numbers from a fresh counter.
    sharedDatabase->Execute("DELETE FROM FKSVAR; DELETE FROM FIELDCOUNTERS; DELETE FROM FK");
    module_ = harness_.Connected(*sharedDatabase);
  }

  // Returns one scalar per call, so callers join several columns with || into a single string to
  // compare.
  std::string Row(int32_t svarnr, const std::string& columns) {
    return sharedDatabase->Scalar("SELECT " + columns + " FROM FKSVAR WHERE SVARNR = " + std::to_string(svarnr));
  }

  // Whether some session of the test database waits for a row lock.
  bool SomeoneWaitsForALock() {
    // The server's activity view is polled up to 600 times at 50 ms, about 30 seconds, before
    // giving up.
    for (int i = 0; i < 600; ++i) {
      if (sharedDatabase->Scalar("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                                 "wait_event_type = 'Lock'") != "0") {
        return true;
      }
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  testing::DataModuleHarness harness_;
  std::unique_ptr<DataModule> module_;
};

TEST_F(AnswerStoreTest, AnAnswerIsStoredAndCommittedWhateverTheCallerDoesAfterwards) {
  // Text as FK sends it, with characters outside Latin-1 too.
  const std::string xml =
      "<ns:SubmitClaimResponse request-id=\"r1\"><commentary>Åtgärd ej ersättningsgill – "
      "se § 4 \xE2\x82\xAC \xF0\x9F\xA6\xB7</commentary></ns:SubmitClaimResponse>";
  // An open database2 transaction stands in for the caller's processing. Rolling it back must not
  // take the stored answer with it.
  Transaction work(module_->database2);
  // Seeding the counter at 40 makes the drawn numbers predictable as 41 and 42.
  sharedDatabase->Execute("INSERT INTO FIELDCOUNTERS VALUES ('FKSVAR', 'SVARNR', 40)");
  const int32_t first = StoreDeliveredAnswer(*module_, Answer("r1", xml));
  work.Rollback();  // the processing failed: the answer stays
  EXPECT_EQ(first, 41);
  EXPECT_FALSE(module_->database3.InTransaction());
  // FORSOK starts at 0. The empty message and the unset KLAR both read as NULL, so COALESCE shows
  // 'null'.
  EXPECT_EQ(Row(first,
                "ORGNR || '|' || KLINIKID || '|' || REQUESTID || '|' || SVARSTYP || '|' || STATUS || '|' || "
                "FORSOK || '|' || COALESCE(MEDDELANDE, 'null') || '|' || COALESCE(KLAR::text, 'null')"),
            "556677-8899|K1|r1|SubmitClaimResponse.v4|P|0|null|null");
  // The text, including its characters beyond Latin-1, must come back byte for byte.
  EXPECT_EQ(Row(first, "SVAR"), xml);
  EXPECT_EQ(Row(first, "MOTTAGEN > now() - interval '1 hour'"), "1");

  // An unreadable answer is kept with why; an odd request-id does not keep it out.
  DeliveredAnswerRecord unreadable = Answer(std::string(80, 'r'), "<not xml");
  unreadable.state = AnswerState::Unreadable;
  unreadable.message = std::string(300, 'm');
  const int32_t second = StoreDeliveredAnswer(*module_, unreadable);
  EXPECT_EQ(second, 42);
  EXPECT_EQ(Row(second, "STATUS || length(REQUESTID) || '|' || length(MEDDELANDE) || '|' || SVAR"), "U50|255|<not xml");
}

TEST_F(AnswerStoreTest, AnAnswerThatCannotBeStoredRaises) {
  // Applied is not a state an answer can be stored in, so invalid_argument is raised before any
  // number is drawn.
  DeliveredAnswerRecord applied = Answer("r1");
  applied.state = AnswerState::Applied;
  EXPECT_THROW(StoreDeliveredAnswer(*module_, applied), std::invalid_argument);

  // A unit the caller left open on database3 is refused, not committed by the counter.
  Transaction work(module_->database3);
  // With the caller's unit open on database3, both writers throw logic_error instead of joining or
  // committing it.
  EXPECT_THROW(StoreDeliveredAnswer(*module_, Answer("r1")), std::logic_error);
  EXPECT_THROW(CountFailedAttempt(*module_, 1, "x", 3), std::logic_error);
  work.Rollback();

  // The counter table is untouched, so the draw succeeds and the insert fails. The rename makes
  // the store raise DatabaseError.
  sharedDatabase->Execute("ALTER TABLE FKSVAR RENAME TO FKSVAR_AWAY");
  EXPECT_THROW(StoreDeliveredAnswer(*module_, Answer("r1")), DatabaseError);
  // After the failed insert, no transaction is left open on database3, and nothing reached FKSVAR.
  EXPECT_FALSE(module_->database3.InTransaction());
  sharedDatabase->Execute("ALTER TABLE FKSVAR_AWAY RENAME TO FKSVAR");
  EXPECT_EQ(sharedDatabase->Scalar("SELECT COUNT(*) FROM FKSVAR"), "0");
}

TEST_F(AnswerStoreTest, AnAnswerIsSettledOnceAndOnlyWithItsWriteBack) {
  const int32_t svarnr = StoreDeliveredAnswer(*module_, Answer("r1"));
  // Settling without an open database2 transaction is refused before any row is read.
  EXPECT_THROW(SettleAnswer(*module_, svarnr, AnswerState::Applied), std::logic_error);  // no write-back open

  // A write-back that is rolled back leaves the answer pending.
  Transaction work(module_->database2);
  SettleAnswer(*module_, svarnr, AnswerState::Applied);
  // Because the settle ran in the rolled-back unit, STATUS returns to 'P' and KLAR stays NULL.
  work.Rollback();
  EXPECT_EQ(Row(svarnr, "STATUS || COALESCE(KLAR::text, 'null')"), "Pnull");

  Transaction work2(module_->database2);
  SettleAnswer(*module_, svarnr, AnswerState::ClaimHead);
  work2.Commit();
  // ClaimHead is accepted as a settled state just like Applied, and KLAR is filled.
  EXPECT_EQ(Row(svarnr, "STATUS || (KLAR IS NOT NULL)::int"), "C1");

  Transaction work3(module_->database2);
  try {
    // The answer is already 'C', so this update matches no row and must throw, not quietly
    // succeed.
    SettleAnswer(*module_, svarnr, AnswerState::Applied);
    ADD_FAILURE() << "settled twice";
  } catch (const AnswerAlreadySettled& settled) {
    EXPECT_EQ(settled.AnswerNumber(), svarnr);
    EXPECT_NE(std::string(settled.what()).find(std::to_string(svarnr)), std::string::npos);
  }
  work3.Rollback();
  EXPECT_EQ(Row(svarnr, "STATUS"), "C");
  // work3 was rolled back, so no database2 transaction is open and the logic_error comes before
  // any lookup of 999.
  EXPECT_THROW(SettleAnswer(*module_, 999, AnswerState::Applied), std::logic_error);
}

TEST_F(AnswerStoreTest, TwoRunsSettlingTheSameAnswerAtOnceApplyItOnce) {
  // The first run settles and holds its write-back open; the second run's
  // settle waits for it. The first one's outcome decides the second's.
  for (const bool firstCommits : {true, false}) {
    const int32_t svarnr = StoreDeliveredAnswer(*module_, Answer("r1"));
    auto second = harness_.Connected(*sharedDatabase);
    testing::Gate firstSettled;
    // The second run only settles after the gate opens, that is, after the first run's update
    // holds the row.
    std::future<bool> secondWon = std::async(std::launch::async, [&] {
      if (!firstSettled.Wait()) return false;
      Transaction work(second->database2);
      try {
        SettleAnswer(*second, svarnr, AnswerState::Applied);
        work.Commit();
        return true;
      } catch (const AnswerAlreadySettled&) {
        work.Rollback();
        return false;
      }
    });
    Transaction work2(module_->database2);
    SettleAnswer(*module_, svarnr, AnswerState::Applied);
    firstSettled.Open();
    // The second run's update blocks on the row the first run changed but has not committed yet.
    EXPECT_TRUE(SomeoneWaitsForALock());
    if (firstCommits) {
      work2.Commit();
    } else {
      work2.Rollback();  // the first run's write-back failed
    }
    // When the first run commits, the second run finds 'A' and gets AnswerAlreadySettled. When the
    // first run rolls back, the second run finds 'P' and wins.
    EXPECT_EQ(secondWon.get(), !firstCommits) << firstCommits;
    // Either way exactly one settle is committed, leaving 'A'.
    EXPECT_EQ(Row(svarnr, "STATUS"), "A");
  }
}

TEST_F(AnswerStoreTest, PendingAnswersAreListedInTheOrderTheyCame) {
  std::vector<int32_t> numbers;
  // Each answer's text equals its request-id, which lets the loop below match text against id.
  for (const char* id : {"a", "b", "c", "d"}) numbers.push_back(StoreDeliveredAnswer(*module_, Answer(id, id)));
  DeliveredAnswerRecord unreadable = Answer("u");
  unreadable.state = AnswerState::Unreadable;
  StoreDeliveredAnswer(*module_, unreadable);
  Transaction work(module_->database2);
  // 'b' is settled and 'u' is stored as unreadable, so only 'a', 'c' and 'd' remain pending.
  SettleAnswer(*module_, numbers[1], AnswerState::Applied);
  work.Commit();
  // A limit of 5 is far off, so 'd' stays pending with one attempt counted.
  EXPECT_EQ(CountFailedAttempt(*module_, numbers[3], "Kundkorg saknas", 5), 1);

  const std::vector<PendingAnswer> pending = PendingAnswers(*module_);
  ASSERT_EQ(pending.size(), 3u);
  const int32_t expected[] = {numbers[0], numbers[2], numbers[3]};
  for (size_t i = 0; i < pending.size(); ++i) {
    EXPECT_EQ(pending[i].svarnr, expected[i]);
    EXPECT_EQ(pending[i].slotName, "SubmitClaimResponse.v4");
    EXPECT_EQ(pending[i].text, pending[i].requestId);
  }
  EXPECT_EQ(pending[0].requestId, "a");
  EXPECT_EQ(pending[2].attempts, 1);
  // Listing pending answers leaves no transaction open on database1.
  EXPECT_FALSE(module_->database1.InTransaction());
}

// A part is known by its request-id, kind and whole text, also when the
// request-id was cut to fit and whatever became of it since.
TEST_F(AnswerStoreTest, AnAnswerKeptBeforeIsKnownByItsRequestIdKindAndText) {
  // The 80-character id is stored cut to 50 units, and the lookup must still find it.
  const DeliveredAnswerRecord longId = Answer(std::string(80, 'r'), "<svar nr=\"1\"/>");
  const int32_t number = StoreDeliveredAnswer(*module_, longId);
  Transaction work(module_->database2);
  // Settling the answer first shows that its STATUS plays no part in the lookup.
  SettleAnswer(*module_, number, AnswerState::Applied);
  work.Commit();

  EXPECT_TRUE(IsAnswerKept(*module_, longId));
  DeliveredAnswerRecord otherText = longId;
  otherText.text = "<svar nr=\"2\"/>";
  DeliveredAnswerRecord otherKind = longId;
  otherKind.slotName = "ClaimResponse";
  // Each candidate differs from the stored part in exactly one of text, kind or request-id.
  for (const DeliveredAnswerRecord& other : {otherText, otherKind, Answer("r2", longId.text)}) {
    EXPECT_FALSE(IsAnswerKept(*module_, other)) << other.requestId << " " << other.slotName << " " << other.text;
  }
}

TEST_F(AnswerStoreTest, FailedAttemptsAreCountedUntilTheLimitLeavesTheAnswerToAnOperator) {
  const int32_t svarnr = StoreDeliveredAnswer(*module_, Answer("r1"));
  // The count runs in its own database3 unit, so rolling back database2 afterwards keeps the first
  // attempt.
  Transaction work(module_->database2);  // the failed write-back's transaction, rolled back afterwards
  EXPECT_EQ(CountFailedAttempt(*module_, svarnr, "first failure", 3), 1);
  work.Rollback();
  EXPECT_EQ(CountFailedAttempt(*module_, svarnr, "it's the second", 3), 2);
  // Each attempt replaces MEDDELANDE, so only the latest message is kept.
  EXPECT_EQ(Row(svarnr, "STATUS || FORSOK || MEDDELANDE"), "P2it's the second");
  // The third attempt reaches the limit of 3, which moves STATUS to 'F'. The 300-character message
  // is cut to 255.
  EXPECT_EQ(CountFailedAttempt(*module_, svarnr, std::string(300, 'x'), 3), 3);
  EXPECT_EQ(Row(svarnr, "STATUS || FORSOK || '|' || length(MEDDELANDE)"), "F3|255");
  // An 'F' row is no longer pending, so it is left for an operator.
  EXPECT_TRUE(PendingAnswers(*module_).empty());
  // No longer pending: the count stays.
  EXPECT_EQ(CountFailedAttempt(*module_, svarnr, "late", 3), 3);
  EXPECT_EQ(Row(svarnr, "STATUS || FORSOK"), "F3");

  const int32_t applied = StoreDeliveredAnswer(*module_, Answer("r2"));
  Transaction work2(module_->database2);
  SettleAnswer(*module_, applied, AnswerState::Applied);
  work2.Commit();
  // Even a limit of 1 cannot fail an applied answer. Its FORSOK stays 0 and its STATUS stays 'A'.
  EXPECT_EQ(CountFailedAttempt(*module_, applied, "raced", 1), 0);  // an applied answer never fails
  EXPECT_EQ(Row(applied, "STATUS"), "A");

  // An unknown number and a limit of 0 both raise invalid_argument. In either case no transaction
  // is left open.
  EXPECT_THROW(CountFailedAttempt(*module_, 999, "x", 3), std::invalid_argument);
  EXPECT_THROW(CountFailedAttempt(*module_, svarnr, "x", 0), std::invalid_argument);
  EXPECT_FALSE(module_->database3.InTransaction());
}

}  // namespace
}  // namespace vardbro
