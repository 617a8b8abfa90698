/*
 * Runs the counters, journal rows, failure journalling, quick requests, settings and basket
 * look-ups against one shared database, which is emptied before each test. Each test takes modules
 * from a harness built on ShortWaitClock, so retry waits stay short and a test can change the
 * database while a retry waits. The harness also records what the modules report.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <numeric>
#include <random>
#include <thread>

#include "db/journal/basket_lookups.h"
#include "db/journal/counters.h"
#include "db/journal/fk_journal.h"
#include "db/journal/quick_requests.h"
#include "db/odbc/database_error.h"
#include "db/odbc/transaction.h"
#include "db/query/statement_runner.h"
#include "support/data_module_harness.h"
#include "util/manual_clock.h"

namespace vardbro {
namespace {

using testing::TestDatabase;

// A clock that waits a moment of its own instead of the asked time, and can
// act while "waiting".
class ShortWaitClock final : public Clock {
 public:
  // Only waiting is replaced: the time read is the system's.
  TimePoint Now() const override { return Clock::System().Now(); }
  // Counts the wait and records the asked duration before onWait runs, so onWait sees this wait's
  // number. A random pause under 2 ms then lets concurrent drawers interleave.
  void SleepFor(std::chrono::milliseconds asked) override {
    waits++;
    lastAsked = asked;
    if (onWait) onWait();
    std::this_thread::sleep_for(std::chrono::microseconds(std::rand() % 2000));
  }
  // Atomic because the twenty drawing threads may wait at the same time.
  std::atomic<int> waits{0};
  std::function<void()> onWait;
  std::chrono::milliseconds lastAsked{0};
};

class JournalTest : public testing::UpgradedDatabaseSuite {
 protected:
  // Clears every table the tests touch, so counters start with no row and their first number is 1.
  void SetUp() override {
    sharedDatabase->Execute(
        "DELETE FROM FIELDCOUNTERS; DELETE FROM FK; DELETE FROM FKMESSAGES; DELETE FROM M_KUNDKORG;"
        "DELETE FROM TRKLINIK; DELETE FROM VARDGIVARE");
  }

  ShortWaitClock clock_;
  testing::DataModuleHarness harness_{clock_};
};

TEST_F(JournalTest, CountersStartAtOneAndNeverHandOutANumberTwice) {
  auto module = harness_.Connected(*sharedDatabase);
  // Both connections draw from the same counter row: database2 gets 1, then database3 gets 2.
  EXPECT_EQ(DrawCounterOnDatabase2(*module, "FK", "LOPNR"), 1);
  EXPECT_EQ(DrawCounterOnDatabase3(*module, "FK", "LOPNR"), 2);
  EXPECT_EQ(sharedDatabase->Scalar("SELECT COUNTER FROM FIELDCOUNTERS WHERE TABLENAME = 'FK'"), "2");

  // Twenty commands with modules of their own draw 200 numbers at once.
  constexpr int kThreads = 20;
  constexpr int kEach = 10;
  std::vector<std::vector<int32_t>> drawn(kThreads);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread has its own module, so connections and transactions are not shared. It loops
    // until it holds ten numbers, and a -1 counts as a failure instead of a number.
    threads.emplace_back([&, t] {
      auto own = harness_.Connected(*sharedDatabase);
      while (drawn[t].size() < kEach) {
        const int32_t number = DrawCounterOnDatabase2(*own, "kunder", "patientnr");
        if (number == -1) {
          failures++;
        } else {
          drawn[t].push_back(number);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::vector<int32_t> all;
  for (const auto& numbers : drawn) all.insert(all.end(), numbers.begin(), numbers.end());
  std::ranges::sort(all);
  // The expected list is 1 through 200: every number is handed out once, with no gap.
  std::vector<int32_t> expected(kThreads * kEach);
  std::iota(expected.begin(), expected.end(), 1);
  EXPECT_EQ(all, expected);
  EXPECT_EQ(sharedDatabase->Scalar("SELECT COUNTER FROM FIELDCOUNTERS WHERE TABLENAME = 'kunder'"), "200");
  // Concurrent drawers wait for each other: none loses its attempts and
  // fails its command (a journal row without a number is never written).
  EXPECT_EQ(failures.load(), 0);
}

TEST_F(JournalTest, AFailedCounterIsRetriedAndGivesMinusOneAfterThreeAttempts) {
  auto module = harness_.Connected(*sharedDatabase);
  // The counter table is renamed away, so the first attempt fails. The first wait (asked for 500
  // ms) renames it back, and the second attempt gives 1.
  sharedDatabase->Execute("ALTER TABLE FIELDCOUNTERS RENAME TO FC_AWAY");
  clock_.onWait = [&] {
    if (clock_.waits == 1) sharedDatabase->Execute("ALTER TABLE FC_AWAY RENAME TO FIELDCOUNTERS");
  };
  EXPECT_EQ(DrawCounterOnDatabase2(*module, "FK", "LOPNR"), 1);
  EXPECT_EQ(clock_.waits.load(), 1);
  EXPECT_EQ(clock_.lastAsked, std::chrono::milliseconds(500));

  clock_.onWait = nullptr;
  clock_.waits = 0;
  // This time the table stays away: three attempts with two waits between them give -1, and
  // database3 is left with no transaction open.
  sharedDatabase->Execute("ALTER TABLE FIELDCOUNTERS RENAME TO FC_AWAY");
  EXPECT_EQ(DrawCounterOnDatabase3(*module, "FK", "LOPNR"), -1);
  EXPECT_EQ(clock_.waits.load(), 2);
  EXPECT_FALSE(module->database3.InTransaction());
  // No journal row is ever written under the failure value.
  EXPECT_THROW(DrawJournalRow(*module, "r", "", false, 0), DatabaseError);
  int32_t number = 0;
  RecordJournalFailure(*module, number, "r", "ERROR: x", "");
  EXPECT_EQ(number, -1);
  EXPECT_TRUE(harness_.Reported("0 - Error in FK_Write_DB3: "));
  sharedDatabase->Execute("ALTER TABLE FC_AWAY RENAME TO FIELDCOUNTERS");
  EXPECT_EQ(sharedDatabase->Scalar("SELECT COUNT(*) FROM FK"), "0");
}

// A number is drawn in the counter's own unit: never inside the caller's work
// on the same connection (which it would commit half-done), and kept however
// the caller's work on another connection ends.
TEST_F(JournalTest, ACounterNeitherCommitsNorFollowsTheCallersWork) {
  auto module = harness_.Connected(*sharedDatabase);
  {
    Transaction caller(module->database2);
    RunStatement(module->database2, "INSERT INTO FK (FKLOPNR, REQUESTID) VALUES (77, 'the caller''s')", {});
    EXPECT_THROW(DrawCounterOnDatabase2(*module, "FK", "LOPNR"), TransactionAlreadyOpen);
    EXPECT_THROW(DrawJournalRow(*module, "r", "", false, 0), TransactionAlreadyOpen);
    EXPECT_TRUE(module->database2.InTransaction());
  }
  EXPECT_EQ(clock_.waits.load(), 0);  // a fault of the caller is not tried again
  // The scope ended without a commit: neither row 77 nor a counter row for FK remains.
  EXPECT_EQ(sharedDatabase->Scalar("SELECT COUNT(*) FROM FK"), "0");
  EXPECT_EQ(sharedDatabase->Scalar("SELECT COUNT(*) FROM FIELDCOUNTERS WHERE TABLENAME = 'FK'"), "0");

  {
    Transaction caller(module->database2);
    RunStatement(module->database2, "INSERT INTO FK (FKLOPNR, REQUESTID) VALUES (78, 'the caller''s')", {});
    // A draw on database3 works while database2 has work open. Its number 1 is kept after that
    // work ends uncommitted, and the next draw on database2 gives 2.
    EXPECT_EQ(DrawCounterOnDatabase3(*module, "FK", "LOPNR"), 1);
  }
  EXPECT_EQ(sharedDatabase->Scalar("SELECT COUNT(*) FROM FK"), "0");
  EXPECT_EQ(sharedDatabase->Scalar("SELECT COUNTER FROM FIELDCOUNTERS WHERE TABLENAME = 'FK'"), "1");
  EXPECT_EQ(DrawCounterOnDatabase2(*module, "FK", "LOPNR"), 2);
}

TEST_F(JournalTest, JournalRowsAreWrittenUpdatedAndTheirOldTextsArchived) {
  auto module = harness_.Connected(*sharedDatabase);
  const int32_t quick = DrawJournalRow(*module, "req-1", "", true, 7);
  const int32_t plain = DrawJournalRow(*module, "req-2", "ERROR: not sent", false, 7);
  EXPECT_EQ(quick, 1);
  EXPECT_EQ(plain, 2);
  // The quick row keeps clinic 7 and count 0, and its empty text reads back as null, so the result
  // is "req-1" + "7" + "0" + "-". The plain row has neither clinic nor count, so the sum is 0.
  EXPECT_EQ(
      sharedDatabase->Scalar("SELECT REQUESTID || KLINIKNR || QUICKREQUESTCOUNT || COALESCE(FKMESSAGE, '-') FROM FK "
                             "WHERE FKLOPNR = 1"),
      "req-170-");
  EXPECT_EQ(sharedDatabase->Scalar("SELECT COALESCE(KLINIKNR, 0) + COALESCE(QUICKREQUESTCOUNT, 0) || FKMESSAGE FROM FK "
                                   "WHERE FKLOPNR = 2"),
            "0ERROR: not sent");

  Transaction work(module->database2);
  // The first update archives the null text as LOPNR 1, direction 1, and sets status, patient and
  // treatments. Row 99 does not exist, so that call does nothing.
  UpdateJournalRowAfterSend(*module, quick, "OK:", "Skickad", 55, "301,302");
  UpdateJournalRowAfterSend(*module, 99, "OK:", "", 0, "");  // no such row: nothing
  work.Commit();
  Transaction work2(module->database2);
  // The empty status, patient 0 and empty treatments leave the earlier values. Only the text
  // changes, and "OK:" is archived as LOPNR 2.
  UpdateJournalRowAfterSend(*module, quick, "OK: again", "", 0, "");
  work2.Commit();
  EXPECT_EQ(
      sharedDatabase->Scalar("SELECT FKMESSAGE || '|' || MESSAGESTATUS || '|' || PATIENTNR || '|' || TERAPIER FROM FK "
                             "WHERE FKLOPNR = 1"),
      "OK: again|Skickad|55|301,302");
  EXPECT_EQ(
      sharedDatabase->Scalar("SELECT string_agg(LOPNR || ':' || RIKTNING || ':' || COALESCE(MEDDELANDE, 'null') || ':' "
                             "|| REQUESTID, ',' ORDER BY LOPNR) FROM FKMESSAGES WHERE FKLOPNR = 1"),
      "1:1:null:req-1,2:1:OK::req-1");

  // The answer arrives: found by request-id, archived with direction 2.
  Transaction work3(module->database2);
  // The answer archives "OK: again" as LOPNR 3 with direction 2. The empty status keeps "Skickad".
  EXPECT_EQ(OpenJournalRowOfAnswer(*module, "req-1"), 1);
  WriteAnswerToJournalRow(*module, "Ersättning beviljad", "");
  work3.Commit();
  EXPECT_EQ(sharedDatabase->Scalar("SELECT FKMESSAGE || '|' || MESSAGESTATUS FROM FK WHERE FKLOPNR = 1"),
            "Ersättning beviljad|Skickad");
  EXPECT_EQ(sharedDatabase->Scalar("SELECT RIKTNING || MEDDELANDE FROM FKMESSAGES WHERE FKLOPNR = 1 AND LOPNR = 3"),
            "2OK: again");
  EXPECT_EQ(OpenJournalRowOfAnswer(*module, "unknown"), 0);

  SetJournalMessageStatus(*module, "ERROR: Fel hos FK", "req-2");
  EXPECT_EQ(sharedDatabase->Scalar("SELECT MESSAGESTATUS FROM FK WHERE FKLOPNR = 2"), "ERROR: Fel hos FK");
}

TEST_F(JournalTest, AFailedSendIsJournalledOnTheThirdConnection) {
  auto module = harness_.Connected(*sharedDatabase);
  // The failure goes to database3, so rolling back the caller's database2 work keeps it. The first
  // call inserts row 1. The second updates that row, archives one text with direction 1, replaces
  // the status, and keeps the text because the new one is empty.
  Transaction work(module->database2);  // the caller's own work stays apart
  int32_t number = 0;
  RecordJournalFailure(*module, number, "req-9", "ERROR: Timeout", "ERROR: Det gick inte");
  EXPECT_EQ(number, 1);
  work.Rollback();
  RecordJournalFailure(*module, number, "req-9", "ERROR: Timeout 2", "");
  EXPECT_EQ(number, 1);
  EXPECT_EQ(sharedDatabase->Scalar("SELECT REQUESTID || '|' || MESSAGESTATUS || '|' || FKMESSAGE FROM FK"),
            "req-9|ERROR: Timeout 2|ERROR: Det gick inte");
  EXPECT_EQ(sharedDatabase->Scalar("SELECT COUNT(*) FROM FKMESSAGES WHERE FKLOPNR = 1 AND RIKTNING = 1"), "1");
}

TEST_F(JournalTest, QuickRequestsAreListedUntilPolledTenTimesOrAnswered) {
  // Counts 0 and 9 are listed. Row 3 (count 10), rows 4 and 5 (final codes) and row 6 (null count)
  // are not.
  sharedDatabase->Execute(
      "INSERT INTO VARDGIVARE (VARDGIVARENR, PERSONNR) VALUES (1, '19600101-1234');"
      "INSERT INTO TRKLINIK (KLINIKNR, LEVNR1, ORGNR, VARDGIVARENR) VALUES (7, 'K7', '556000-0001', 1);"
      "INSERT INTO FK (FKLOPNR, REQUESTID, KLINIKNR, QUICKREQUESTCOUNT) VALUES"
      " (1, 'a', 7, 0), (2, 'b', 7, 9), (3, 'c', 7, 10), (4, 'd', 7, 1004), (5, 'e', 7, 2007), (6, 'f', 7, NULL)");
  auto module = harness_.Connected(*sharedDatabase);
  const auto listed = [&] {
    SqlQuery& query = module->journal.pendingQuickRequests;
    query.Open();
    std::string ids;
    for (; !query.Eof(); query.Next()) ids += query.FieldByName("requestid").AsString();
    query.Close();
    std::ranges::sort(ids);
    return ids;
  };
  EXPECT_EQ(listed(), "ab");
  // Polling row 2 raises its count from 9 to 10, and marking row 1 with 1005 ends it, so the list
  // empties.
  CountQuickRequestPoll(*module, 2);
  EXPECT_EQ(listed(), "a");
  MarkQuickRequestDone(*module, 1, 1005);
  EXPECT_EQ(listed(), "");
  CountQuickRequestPoll(*module, 42);  // no such row: nothing happens
  EXPECT_EQ(GetClinicIdViaRequestId(*module, "a"), "K7");
  EXPECT_EQ(GetClinicIdViaRequestId(*module, "zz"), "");
  EXPECT_EQ(GetClinicIdViaRequestId(*module, ""), "");
  // Unknown rows and request-ids are quiet misses, not logged errors.
  EXPECT_TRUE(harness_.Reports().empty());
}

TEST_F(JournalTest, SettingsReadMinusOneWhenMissing) {
  auto module = harness_.Connected(*sharedDatabase);
  // Settings live on database4. A missing key reads -1, a second set overwrites the first, and
  // lower-case names do not find the upper-case entry. With database4 closed, the read logs and
  // gives -1 instead of raising.
  EXPECT_EQ(GetDataText(*module, "FKSETTINGS", "NOSUCH"), -1);
  SetDataText(*module, "FKSETTINGS", "NOSUCH", 17);
  EXPECT_EQ(GetDataText(*module, "FKSETTINGS", "NOSUCH"), 17);
  SetDataText(*module, "FKSETTINGS", "NOSUCH", 18);
  EXPECT_EQ(GetDataText(*module, "FKSETTINGS", "NOSUCH"), 18);
  EXPECT_EQ(GetDataText(*module, "fksettings", "nosuch"), -1);
  EXPECT_FALSE(module->database4.InTransaction());
  module->database4.Close();
  EXPECT_EQ(GetDataText(*module, "FKSETTINGS", "NOSUCH"), -1);
  EXPECT_TRUE(harness_.Reported("0 - Error in GetDataText: "));
}

TEST_F(JournalTest, BasketsAreFoundByJournalNumberAndTheirAmountRoundedHalfToEven) {
  sharedDatabase->Execute(
      "INSERT INTO FK (FKLOPNR, REQUESTID) VALUES (1, 'r1'), (2, 'r2'), (3, 'r3'), (4, 'r4'), (5, 'r5');"
      "INSERT INTO M_KUNDKORG (KUNDKORGNR, FKLOPNR, CLAIMAMOUNT) VALUES"
      " (11, 1, 0.50), (12, 2, 0.60), (13, 3, 1.00), (14, 4, NULL), (15, 5, 2.50)");
  auto module = harness_.Connected(*sharedDatabase);
  // Amounts of 0.60, 1.00 and 2.50 count as set. An amount of 0.50 (which rounds to 0), a null
  // amount and a missing basket do not.
  const std::pair<int, bool> amounts[] = {{1, false}, {2, true}, {3, true}, {4, false}, {5, true}, {6, false}};
  for (const auto& [fklopnr, set] : amounts) EXPECT_EQ(BasketClaimAmountIsSet(*module, fklopnr), set) << fklopnr;
  // Currency holds ten-thousandths here. So 15'000 is 1.5 and rounds up to 2, 25'000 is 2.5 and
  // goes to the even 2, and -5'000 is -0.5 and goes to 0.
  EXPECT_EQ(RoundHalfToEven(Currency{15'000}), 2);
  EXPECT_EQ(RoundHalfToEven(Currency{25'000}), 2);
  EXPECT_EQ(RoundHalfToEven(Currency{-5'000}), 0);
  EXPECT_TRUE(BasketExistsForRequest(*module, "r2"));
  EXPECT_FALSE(BasketExistsForRequest(*module, "r9"));
  EXPECT_TRUE(BasketExistsForJournalRow(*module, 3));
  EXPECT_FALSE(BasketExistsForJournalRow(*module, 9));
  EXPECT_EQ(BasketNumberOfJournalRow(*module, 5), 15);
  EXPECT_EQ(BasketNumberOfJournalRow(*module, 9), 0);
}

}  // namespace
}  // namespace vardbro
