// FK drops an answer from its queue once GetMessage has handed it over. The
// real vardbro, fetching on its own scheduler, is killed with SIGKILL at each
// step of keeping and applying an answer and then started again: every answer
// FK queued ends up applied exactly once, nothing doubled, nothing missing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/installation.h"

namespace vardbro {
namespace {

using namespace std::chrono_literals;
using ::testing::Each;
using ::testing::ElementsAre;
using Row = std::map<std::string, std::string>;

constexpr const char* kClinic = "123456";

// Basket 4003: two lines sent to FK earlier as journal row 900, whose answer
// FK queues behind the one for basket 4001.
constexpr const char* kSecondBasket =
    "INSERT INTO M_VERIFIKATION (VERIFIKATIONNR, KASSANR, DATUM, MAKULERAD, USED_STB_AMOUNT, IGNORE_ABOMANG)"
    " VALUES (3003, 1, '2026-11-03 11:00', NULL, NULL, 'F');"
    "INSERT INTO FK (FKLOPNR, REQUESTID, FKMESSAGE, TID) VALUES"
    " (900, 'bbbbbbbb-0000-4000-8000-000000000001', 'OK:', '2026-11-03 11:05');"
    "INSERT INTO M_KUNDKORG (KUNDKORGNR, VERIFIKATIONNR, FKLOPNR, SKICKATDATUM) VALUES"
    " (4003, 3003, 900, '2026-11-03 11:05');"
    "INSERT INTO M_HANDELSE (HANDELSENR, VERIFIKATIONNR, KUNDKORGNR, KLINIKNR, KASSANR, APRIS, ANTAL, GRUNDBELOPP,"
    " ITEMID) VALUES (7, 3003, 4003, 1, 1, 1050.00, 1, 1050.00, 1), (8, 3003, 4003, 1, 1, 650.00, 1, 650.00, 2)";
constexpr const char* kSecondAnswer =
    "<SubmitClaimResponse.v4 request-id=\"bbbbbbbb-0000-4000-8000-000000000001\"><claim-id>88</claim-id>"
    "<claim-status>A</claim-status><claim-amount>1300.50</claim-amount>"
    "<item-result item-id=\"1\"><status>A</status></item-result>"
    "<item-result item-id=\"2\"><status>A</status></item-result></SubmitClaimResponse.v4>";

class AnswerSurvivesKillTest : public testing::InstallationSuite {
 protected:
  static void SetUpTestSuite() {
    StartInstallation({.fkRelease = 5, .environment = {{"VARDBRO_TICK_MILLISECONDS", "200"}}});
    if (sharedInstallation != nullptr) AllowFetching(false);
  }

  // The program started again, its scheduler fetching from FK at every tick
  // or (the steady state between tests) never.
  static void AllowFetching(bool allowed) {
    sharedInstallation->WriteSetting("\\Timers", "GetMessageIntervall", allowed ? "1" : "100000");
    sharedInstallation->Stop();
    sharedInstallation->Start();
  }
  static void QueueTwoAnswers() {
    // The two claim answers are all the work FK and the program have: the
    // demo clinic's signed pre-assessment form counts as sent. Otherwise the
    // scheduler's normal work sends it right after it has applied the two,
    // FK queues its decision, and the next tick keeps a third answer: the
    // queue is empty and two answers applied only for the moment between.
    sharedInstallation->Execute("UPDATE PATFHP SET SKICKATDATUM = '2026-11-01 10:00' WHERE SKICKATDATUM IS NULL");
    ASSERT_EQ(sharedInstallation->Send(sharedInstallation->ClinicCommand(
                  "Submit_Claim_Kundkorg", {{"kundkorgnr", "4001"}, {"prislistetyp", "2"}})),
              "OK:");
    sharedInstallation->Execute(kSecondBasket);
    sharedInstallation->Simulator().Enqueue(kClinic, kSecondAnswer);
    ASSERT_EQ(sharedInstallation->Simulator().QueueSize(kClinic), 2);
  }
  // Until both answers are applied and FK's queue is empty.
  static bool BothApplied() {
    return sharedInstallation->Simulator().QueueSize(kClinic) == 0 &&
           sharedInstallation->Value("SELECT COUNT(*) FROM FKSVAR WHERE STATUS = 'A'") == "2";
  }

  // Everything both answers write, as one picture.
  static void ExpectAppliedOnce() {
    EXPECT_EQ(
        sharedInstallation->Rows("SELECT KUNDKORGNR, FKGODKAND, STATUS, CLAIMAMOUNT FROM M_KUNDKORG "
                                 "WHERE KUNDKORGNR IN (4001, 4003) ORDER BY KUNDKORGNR"),
        (std::vector<Row>{{{"kundkorgnr", "4001"}, {"fkgodkand", "T"}, {"status", "A"}, {"claimamount", "11100"}},
                          {{"kundkorgnr", "4003"}, {"fkgodkand", "T"}, {"status", "A"}, {"claimamount", "1300.5"}}}));
    EXPECT_THAT(sharedInstallation->Rows("SELECT STATUS FROM M_HANDELSE WHERE KUNDKORGNR IN (4001, 4003) "
                                         "AND ITEMID IS NOT NULL"),
                Each(Row{{"status", "A"}}));
    EXPECT_THAT(
        sharedInstallation->Rows("SELECT M.KUNDKORGNR, F.FKMESSAGE, F.QUICKREQUESTCOUNT FROM FK F JOIN M_KUNDKORG M "
                                 "ON M.FKLOPNR = F.FKLOPNR ORDER BY M.KUNDKORGNR"),
        ElementsAre(Row{{"kundkorgnr", "4001"}, {"fkmessage", "OK:"}, {"quickrequestcount", "2007"}},
                    Row{{"kundkorgnr", "4003"}, {"fkmessage", "OK:"}, {"quickrequestcount", "2007"}}));
    // One voucher each, posted once: FK's amount moved to the receivable on FK.
    EXPECT_THAT(sharedInstallation->Rows("SELECT VERIFIKATIONNR, KONTO, DEBET, KREDIT FROM M_BOKFORINGRAD_RT "
                                         "ORDER BY VERIFIKATIONNR, BOKFORINGRAD"),
                ElementsAre(Row{{"verifikationnr", "3001"}, {"konto", "1510"}, {"debet", "0"}, {"kredit", "11100"}},
                            Row{{"verifikationnr", "3001"}, {"konto", "1580"}, {"debet", "11100"}, {"kredit", "0"}},
                            Row{{"verifikationnr", "3003"}, {"konto", "1510"}, {"debet", "0"}, {"kredit", "1300.5"}},
                            Row{{"verifikationnr", "3003"}, {"konto", "1580"}, {"debet", "1300.5"}, {"kredit", "0"}}));
    EXPECT_EQ(sharedInstallation->Value("SELECT COUNT(*) FROM FKSVAR"), "2");
    EXPECT_EQ(sharedInstallation->Value("SELECT COUNT(*) FROM CLAIMHEAD"), "0");
  }
};

// The whole claim without a fault: the scheduler fetches both answers and
// applies them.
TEST_F(AnswerSurvivesKillTest, TheSchedulersFetchAppliesEveryQueuedAnswer) {
  QueueTwoAnswers();
  AllowFetching(true);
  const bool applied = testing::WaitUntil(BothApplied, 60s);
  AllowFetching(false);
  ASSERT_TRUE(applied) << sharedInstallation->LogSinceReset("GeneralError_");
  ExpectAppliedOnce();
  EXPECT_THAT(sharedInstallation->LogSinceReset("Fetch_AllMessages finished_"),
              ::testing::HasSubstr("Fetch_AllMessages finished: \t2 SubmitClaims"));
}

TEST_F(AnswerSurvivesKillTest, AKillAtAnyStepLosesNoAnswerAndDoublesNone) {
  const struct {
    const char* failPoint;
    const char* when;
  } cases[] = {
      {"answer-kept", "the first answer kept, nothing applied"},
      {"claim-answer-basket-written", "the first basket written, its transaction open"},
      {"claim-answer-before-commit", "the whole first write-back done, not committed"},
      {"claim-answer-after-commit", "the first answer applied and committed"},
      {"answer-kept:2", "the first answer applied, the second kept"},
      {"claim-answer-before-commit:2", "the second write-back done, not committed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.failPoint) + ": " + c.when);
    sharedInstallation->Reset();
    QueueTwoAnswers();

    sharedInstallation->WriteSetting("\\Timers", "GetMessageIntervall", "1");
    sharedInstallation->Stop();
    sharedInstallation->Launch({{"VARDBRO_FAIL_POINT", c.failPoint}});
    ASSERT_EQ(sharedInstallation->Process().WaitForExit(60s), 128 + SIGKILL) << sharedInstallation->Process().Stderr();

    sharedInstallation->Start();
    const bool applied = testing::WaitUntil(BothApplied, 60s);
    AllowFetching(false);
    ASSERT_TRUE(applied) << sharedInstallation->LogSinceReset("GeneralError_");
    ExpectAppliedOnce();
  }
}

// The database goes away while FK hands over an answer: the answer waits in a
// file, FK is asked nothing more meanwhile, and once the database is back the
// next run keeps and applies it with the rest of the queue.
TEST_F(AnswerSurvivesKillTest, AnAnswerDeliveredWhileTheDatabaseIsAwayIsAppliedOnceItIsBack) {
  QueueTwoAnswers();
  sharedInstallation->Simulator().Delay("FK.TV.GetMessage", 3.0);
  AllowFetching(true);
  ASSERT_TRUE(testing::WaitUntil([] { return sharedInstallation->Simulator().Delayed() == 1; }, 60s));
  sharedInstallation->Database().AllowConnections(false);
  const auto setAside = [] {
    std::vector<std::string> files;
    std::error_code none;
    for (const auto& entry : std::filesystem::directory_iterator(
             sharedInstallation->LogDir().parent_path() / "NV_Vardbro_AnswersNotKept", none)) {
      files.push_back(entry.path().filename().string());
    }
    return files;
  };
  const bool waiting = testing::WaitUntil([&] { return setAside().size() == 1; }, 60s);
  // Some ticks without the database.
  std::this_thread::sleep_for(1s);
  const int queued = sharedInstallation->Simulator().QueueSize(kClinic);
  sharedInstallation->Database().AllowConnections(true);
  ASSERT_TRUE(waiting) << sharedInstallation->LogSinceReset("GeneralError_");
  EXPECT_EQ(queued, 1) << "FK was asked for an answer the database could not have kept";

  const bool applied = testing::WaitUntil(BothApplied, 60s);
  AllowFetching(false);
  ASSERT_TRUE(applied) << sharedInstallation->LogSinceReset("GeneralError_");
  ExpectAppliedOnce();
  EXPECT_THAT(setAside(), ::testing::IsEmpty());
  const std::string report = sharedInstallation->LogSinceReset("FKAnswersNotKept_");
  EXPECT_THAT(report,
              ::testing::HasSubstr("Error in Timer_FetchAllMessages: an answer FK delivered could not be kept ("));
  EXPECT_THAT(report, ::testing::HasSubstr(" until a run can keep it. Clinic 123456, organisation 5566778899"));
}

}  // namespace
}  // namespace vardbro
