// Pre-assessments end to end: the demo clinic's signed pre-assessment of
// Karin's treatment plan 6001 sent by "Pre_Assessment_Claim" over HTTP to the
// real vardbro, or by the scheduler's runs in this process; FK's decision
// queued by the agency simulator and applied by a fetch run; the
// special-dental-care applications and the statistical visits likewise.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <pugixml.hpp>
#include <stdexcept>
#include <thread>

#include "inbound/message_fetch.h"
#include "operations/preassessment/pre_assessment_run.h"
#include "operations/preassessment/stb_pre_assessment_run.h"
#include "operations/statistics/statistical_visits.h"
#include "support/free_port.h"
#include "support/in_process_agency.h"
#include "support/installation.h"
#include "support/received_element.h"

namespace vardbro {
namespace {

using namespace std::chrono_literals;

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;
using Row = std::map<std::string, std::string>;

using Received = testing::ReceivedElement;

class PreAssessmentTest : public testing::InstallationSuite {
 protected:
  // The program's own scheduler must not send or fetch while the tests do.
  static void SetUpTestSuite() { StartInstallation({.fkRelease = 5, .environment = {}, .schedulerIdle = true}); }
  void SetUp() override {
    InstallationSuite::SetUp();
    agency_ = std::make_unique<testing::InProcessAgency>(*sharedInstallation);
  }

  static testing::AgencySimulator& Simulator() { return sharedInstallation->Simulator(); }
  static std::vector<testing::SimulatorRequest> Sent(const std::string& operation) {
    std::vector<testing::SimulatorRequest> sent;
    for (const testing::SimulatorRequest& request : Simulator().Received()) {
      if (request.operation == operation) sent.push_back(request);
    }
    return sent;
  }
  const AgencyServices& Services() { return agency_->Services(); }
  void SendPending() {
    CommandContext context;
    RunPreAssessments(Services(), context);
  }
  void FetchAll() { FetchAllMessages(Services(), FetchMode::Full); }
  std::string Log(const std::string& prefix) { return agency_->Harness().Log(prefix); }

  static Row Form(int plan = 6001) {
    return sharedInstallation->Row(
        "SELECT FKLOPNR, SKICKATDATUM IS NOT NULL AS SENT, BESVARAD IS NOT NULL AS ANSWERED, CLAIMID, FKGODKAND, "
        "STATUS FROM PATFHP WHERE TERAPIPLANNR = " +
        std::to_string(plan));
  }
  static std::vector<Row> Treatments() {
    return sharedInstallation->Rows(
        "SELECT UNIKNR, ITEMID, STATUS FROM TPTERAPI WHERE TERAPIPLANNR = 6001 ORDER BY UNIKNR");
  }
  // Plan 6002: a copy of Karin's plan 6001 with its own treatments and
  // signed form.
  static void AddSecondPlan() {
    sharedInstallation->Execute(
        "INSERT INTO TERAPIPLAN (TERAPIPLANNR, REGNR, DATUM, VARDGIVARENR, PATIENTTYP, SUBVENTIONSTYP, HKGODKAND, "
        "CHECKUSAGE, HIGHCOSTRESET, IGNORE_ABOMANG) SELECT 6002, REGNR, DATUM, VARDGIVARENR, PATIENTTYP, "
        "SUBVENTIONSTYP, HKGODKAND, CHECKUSAGE, HIGHCOSTRESET, IGNORE_ABOMANG FROM TERAPIPLAN WHERE TERAPIPLANNR = "
        "6001;"
        "INSERT INTO TPTILLFALLE (TERAPIPLANNR, TILLFALLENR, DATUM) SELECT 6002, TILLFALLENR, DATUM FROM TPTILLFALLE "
        "WHERE TERAPIPLANNR = 6001;"
        "INSERT INTO TPTERAPI (UNIKNR, TERAPIPLANNR, TPTILLFALLENR, KOD, NYKOD, DIAGNOS, TANDNR, TANDPOS, ANTAL_MIN) "
        "SELECT UNIKNR + 100, 6002, TPTILLFALLENR, KOD, NYKOD, DIAGNOS, TANDNR, TANDPOS, ANTAL_MIN FROM TPTERAPI "
        "WHERE TERAPIPLANNR = 6001;"
        "INSERT INTO TANDREG1 (UNIKNR, REGNR, TANDNR) SELECT UNIKNR + 100, REGNR, TANDNR FROM TANDREG1 "
        "WHERE UNIKNR BETWEEN 8001 AND 8003;"
        "INSERT INTO PATFHP (TERAPIPLANNR, LOPNR, PATIENTNR, REGNR, TRKLINIKNR, SPECIALIST, SIGNERAD, FRITEXT) "
        "VALUES (6002, 1, 1002, 6002, 1, 2, 'T', 'Utan formatering')");
  }

  // FK handles the request, but its receipt comes after the one second
  // this agency waits (`operation` delayed three).
  static std::unique_ptr<testing::InProcessAgency> TooLateFor(const std::string& operation) {
    Simulator().Delay(operation, 3.0);
    return std::make_unique<testing::InProcessAgency>(
        *sharedInstallation, 5, [](TransportSettings& settings) { settings.responseTimeout = 1s; });
  }
  // Nothing listens where this agency sends.
  static std::unique_ptr<testing::InProcessAgency> Unreachable() {
    return std::make_unique<testing::InProcessAgency>(*sharedInstallation, 5, [](TransportSettings& settings) {
      settings.internetAddress = "https://127.0.0.1:" + std::to_string(testing::FreeTcpPort()) + "/ws";
    });
  }
  static void AwaitFksAnswer() {
    ASSERT_TRUE(testing::WaitUntil([] { return Simulator().QueueSize("123456") == 1; }, 30s));
  }
  static std::string RequestIdOf(const std::string& journal) {
    return sharedInstallation->Value("SELECT REQUESTID FROM FK WHERE FKLOPNR = " + journal);
  }
  // The one form FK holds: the next run sends nothing, and FK's decision
  // (the simulator approves) is applied by the fetch.
  void ExpectNotSentAgainAndApproved() {
    EXPECT_EQ(sharedInstallation->Send("Pre_Assessment_Claim"), "");
    EXPECT_THAT(Sent("FK.TV.PreAssessmentClaim.v4"), SizeIs(1));
    FetchAll();
    const Row answered = Form();
    EXPECT_EQ(answered.at("answered"), "1");
    EXPECT_EQ(answered.at("fkgodkand"), "T");
    EXPECT_EQ(Treatments().back().at("status"), "A");
  }

  std::unique_ptr<testing::InProcessAgency> agency_;
};

TEST_F(PreAssessmentTest, APendingPreAssessmentIsSentOnceAndFksDecisionIsWrittenBack) {
  EXPECT_EQ(sharedInstallation->Send("Pre_Assessment_Claim"), "");

  const auto sent = Sent("FK.TV.PreAssessmentClaim.v4");
  ASSERT_THAT(sent, SizeIs(1));
  const Received request(sent[0]);
  EXPECT_EQ(request.Text("external-id"), "60011");
  EXPECT_EQ(request.Text("social-security-number"), "198506152389");
  EXPECT_EQ(request.Text("reason"), "Bro 35-37, tand 36 saknas sedan 2019. Patienten tuggar dåligt på vänster sida.");
  // The first visit lies after the price lists end: only the undated crown on 37 has a price.
  EXPECT_THAT(request.Treatments(), ElementsAre(AllOf(StartsWith("1 37/"), HasSubstr(" 801 "))));
  EXPECT_THAT(Treatments(), ElementsAre(Row{{"uniknr", "8001"}, {"itemid", "-1"}, {"status", ""}},
                                        Row{{"uniknr", "8002"}, {"itemid", "-1"}, {"status", ""}},
                                        Row{{"uniknr", "8003"}, {"itemid", "1"}, {"status", ""}}));
  const Row form = Form();
  EXPECT_EQ(form.at("sent"), "1");
  EXPECT_EQ(sharedInstallation->Value("SELECT REQUESTID FROM FK WHERE FKLOPNR = " + form.at("fklopnr")),
            sent[0].requestId);

  // Sent once: the next run finds nothing pending.
  ExpectNotSentAgainAndApproved();
  const Row answered = Form();
  EXPECT_EQ(answered.at("status"), "A");
  EXPECT_FALSE(answered.at("claimid").empty());
  EXPECT_EQ(
      sharedInstallation->Row("SELECT FKMESSAGE, QUICKREQUESTCOUNT FROM FK WHERE FKLOPNR = " + form.at("fklopnr")),
      (Row{{"fkmessage", "OK:"}, {"quickrequestcount", "2004"}}));
  EXPECT_EQ(sharedInstallation->Value("SELECT STATUS FROM FKSVAR"), "A");
  EXPECT_THAT(sharedInstallation->LogSinceReset("Information_"), HasSubstr("Överfört 1 FHP till FK"));
  EXPECT_THAT(sharedInstallation->LogSinceReset("Information_"), HasSubstr("Överfört 0 FHP till FK"));
}

TEST_F(PreAssessmentTest, ATreatmentOnTwoTeethGoesAsTwoElementsAndAFormWithoutPaidTreatmentIsNotSent) {
  // The crown on 37 also covers 36: three rows, the first without a tooth.
  sharedInstallation->Execute("INSERT INTO TANDREG1 (UNIKNR, REGNR, TANDNR) VALUES (8003, 7003, 36)");
  SendPending();
  auto sent = Sent("FK.TV.PreAssessmentClaim.v4");
  ASSERT_THAT(sent, SizeIs(1));
  EXPECT_THAT(Received(sent[0]).Treatments(), ElementsAre(AllOf(StartsWith("1 36/"), HasSubstr(" 801 ")),
                                                          AllOf(StartsWith("2 37/"), HasSubstr(" 801 "))));

  // FK pays for none of the plan's treatments: nothing to ask FK about.
  sharedInstallation->Reset();
  sharedInstallation->Execute("UPDATE TPTERAPI SET FKBELOPP = 0 WHERE TERAPIPLANNR = 6001");
  SendPending();
  EXPECT_THAT(Sent("FK.TV.PreAssessmentClaim.v4"), IsEmpty());
  const Row form = Form();
  EXPECT_EQ(form.at("sent"), "1");
  EXPECT_EQ(form.at("fkgodkand"), "F");
  EXPECT_THAT(sharedInstallation->Value("SELECT FKMESSAGE FROM FK WHERE FKLOPNR = " + form.at("fklopnr")),
              StartsWith("ERROR: Förhandsprövningen har ingen behandling"));
  EXPECT_THAT(Treatments(), ::testing::Each(::testing::Contains(Row::value_type{"itemid", ""})));
}

// The jaw registration's KAKNR is a number (1 upper, 2 lower jaw) that the
// form's rows without a jaw must unite with.
TEST_F(PreAssessmentTest, ATreatmentOnAJawGoesWithThatJaw) {
  sharedInstallation->Execute(
      "DELETE FROM TANDREG1 WHERE UNIKNR = 8003;"
      "INSERT INTO KAKREG1 (UNIKNR, KAKNR) VALUES (8003, 2)");
  SendPending();
  const auto sent = Sent("FK.TV.PreAssessmentClaim.v4");
  ASSERT_THAT(sent, SizeIs(1));
  EXPECT_THAT(Received(sent[0]).Treatments(), ElementsAre(AllOf(StartsWith("1 UK/UK "), HasSubstr(" 801 "))));
  EXPECT_EQ(Form().at("sent"), "1");
}

TEST_F(PreAssessmentTest, UnderRelease4TheFormGoesAsAV3Request) {
  sharedInstallation->SetFKRelease(4);
  testing::InProcessAgency release4(*sharedInstallation, 4);
  CommandContext context;
  RunPreAssessments(release4.Services(), context);
  EXPECT_THAT(Sent("FK.TV.PreAssessmentClaim.v3"), SizeIs(1));
  EXPECT_THAT(Sent("FK.TV.PreAssessmentClaim.v4"), IsEmpty());
}

// The program's own scheduler: its normal work sends the pending form and
// its full fetch brings FK's decision.
TEST_F(PreAssessmentTest, TheProgramsSchedulerSendsThePendingFormAndAppliesTheDecision) {
  sharedInstallation->Stop();
  sharedInstallation->WriteSetting("\\Timers", "GetMessageIntervall", "1");
  sharedInstallation->Start({{"VARDBRO_TICK_MILLISECONDS", "200"}});
  std::string answered;
  for (int waited = 0; waited < 300 && answered != "T"; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    answered = sharedInstallation->Value("SELECT FKGODKAND FROM PATFHP WHERE TERAPIPLANNR = 6001");
  }
  sharedInstallation->Stop();
  sharedInstallation->WriteSetting("\\Timers", "GetMessageIntervall", "100000");
  sharedInstallation->Start();

  EXPECT_EQ(answered, "T");
  EXPECT_THAT(Sent("FK.TV.PreAssessmentClaim.v4"), SizeIs(1));
  EXPECT_THAT(sharedInstallation->LogSinceReset("Information_"), HasSubstr("Överfört 1 FHP till FK"));
}

// The scheduler's run in this process and a command to the program at the
// same moment: the form is claimed in the database, so it goes once.
TEST_F(PreAssessmentTest, RunsThatOverlapSendEachPendingFormOnce) {
  AddSecondPlan();
  Simulator().Delay("FK.TV.PreAssessmentClaim.v4", 1.0, 0);
  std::thread command([] { sharedInstallation->Send("Pre_Assessment_Claim"); });
  std::thread second([this] { SendPending(); });
  SendPending();
  command.join();
  second.join();

  const auto sent = Sent("FK.TV.PreAssessmentClaim.v4");
  ASSERT_THAT(sent, SizeIs(2));
  EXPECT_NE(Received(sent[0]).Text("external-id"), Received(sent[1]).Text("external-id"));
  EXPECT_EQ(Form(6001).at("sent"), "1");
  EXPECT_EQ(Form(6002).at("sent"), "1");
  EXPECT_EQ(sharedInstallation->Value("SELECT COUNT(*) FROM FKSANDNING"), "0") << "every claim is given back";
}

TEST_F(PreAssessmentTest, AFormFkRefusesIsClosedUnapprovedAndTheOthersAreStillSent) {
  AddSecondPlan();
  Simulator().Fault("FK.TV.PreAssessmentClaim.v4", "512", "Felaktig förhandsprövning");
  SendPending();

  const auto sent = Sent("FK.TV.PreAssessmentClaim.v4");
  ASSERT_THAT(sent, SizeIs(2));
  // The fault met the form sent first, whichever plan that was.
  const int refusedPlan = std::stoi(Received(sent[0]).Text("external-id").substr(0, 4));
  const Row refused = Form(refusedPlan);
  EXPECT_EQ(refused.at("sent"), "1");
  EXPECT_EQ(refused.at("answered"), "1");
  EXPECT_EQ(refused.at("fkgodkand"), "F");
  const Row journal = sharedInstallation->Row("SELECT MESSAGESTATUS FROM FK WHERE FKLOPNR = " + refused.at("fklopnr"));
  EXPECT_THAT(journal.at("messagestatus"), StartsWith("ERemotableException1 error raised, with message: "));
  const Row other = Form(refusedPlan == 6001 ? 6002 : 6001);
  EXPECT_EQ(other.at("sent"), "1");
  EXPECT_EQ(other.at("answered"), "0");
}

TEST_F(PreAssessmentTest, AFormSentBeforeGoesAgainUnderItsJournalRowAndRequestId) {
  sharedInstallation->Execute(
      "INSERT INTO FK (FKLOPNR, REQUESTID) VALUES (77, 'cccccccc-0000-4000-8000-000000000077');"
      "UPDATE PATFHP SET FKLOPNR = 77 WHERE TERAPIPLANNR = 6001");
  const std::string journalRows = sharedInstallation->Value("SELECT COUNT(*) FROM FK");
  SendPending();

  const auto sent = Sent("FK.TV.PreAssessmentClaim.v4");
  ASSERT_THAT(sent, SizeIs(1));
  EXPECT_EQ(sent[0].requestId, "cccccccc-0000-4000-8000-000000000077");
  EXPECT_EQ(sharedInstallation->Value("SELECT COUNT(*) FROM FK"), journalRows);
  EXPECT_EQ(Form().at("fklopnr"), "77");
}

// Killed after FK's receipt: the form was marked as sent under the request
// before it went, so the next run sends nothing and FK's decision on the one
// pre-assessment it holds is applied.
TEST_F(PreAssessmentTest, AKillAfterFksReceiptLeavesOnePreAssessmentAndItsDecisionIsApplied) {
  sharedInstallation->Stop();
  sharedInstallation->Start({{"VARDBRO_FAIL_POINT", "pre-assessment-received"}});
  EXPECT_THROW(sharedInstallation->Send("Pre_Assessment_Claim"), std::runtime_error)
      << "the program answered although it died";
  ASSERT_EQ(sharedInstallation->Process().WaitForExit(60s), 128 + SIGKILL) << sharedInstallation->Process().Stderr();
  sharedInstallation->Start();

  ASSERT_THAT(Sent("FK.TV.PreAssessmentClaim.v4"), SizeIs(1));
  const Row form = Form();
  EXPECT_EQ(form.at("sent"), "1");
  EXPECT_EQ(RequestIdOf(form.at("fklopnr")), Sent("FK.TV.PreAssessmentClaim.v4")[0].requestId);
  EXPECT_EQ(Treatments().back().at("itemid"), "1") << "in place for FK's decision";

  // The dead run's claim on the form has expired: only the form's own mark
  // keeps the next run from sending it again.
  sharedInstallation->Execute("UPDATE FKSANDNING SET TAGEN = TAGEN - INTERVAL '16 minutes'");
  ExpectNotSentAgainAndApproved();
}

// Nothing of the request reached FK: the form is pending again, and the next
// run sends it under the same journal row and request-id.
TEST_F(PreAssessmentTest, AFormThatNeverReachedFkGoesWithTheNextRunUnderTheSameRequest) {
  CommandContext context;
  RunPreAssessments(Unreachable()->Services(), context);
  const Row pending = Form();
  EXPECT_EQ(pending.at("sent"), "0");
  ASSERT_FALSE(pending.at("fklopnr").empty());
  const std::string requestId = RequestIdOf(pending.at("fklopnr"));

  SendPending();
  const auto sent = Sent("FK.TV.PreAssessmentClaim.v4");
  ASSERT_THAT(sent, SizeIs(1));
  EXPECT_EQ(sent[0].requestId, requestId);
  EXPECT_EQ(Form().at("sent"), "1");
  EXPECT_EQ(Form().at("fklopnr"), pending.at("fklopnr"));
}

TEST_F(PreAssessmentTest, ADecisionForAFormDeletedMeanwhileStaysKeptAndIsReported) {
  SendPending();
  sharedInstallation->Execute("DELETE FROM PATFHP WHERE TERAPIPLANNR = 6001");
  FetchAll();

  EXPECT_EQ(sharedInstallation->Row("SELECT STATUS, FORSOK FROM FKSVAR"), (Row{{"status", "P"}, {"forsok", "1"}}));
  EXPECT_THAT(Log("GeneralError_"), HasSubstr("Error in Process_PreAssessmentClaimResponse_v2: "));
}

TEST_F(PreAssessmentTest, ASpecialDentalCareApplicationIsSentAndItsDecisionsWrittenBack) {
  sharedInstallation->Execute(
      "INSERT INTO PATFHPSTB (PATIENTNR, TERAPIPLANNR, LOPNR, KOD, SIGNERAD) VALUES (1002, 6001, 1, '5', 2)");
  RunStbPreAssessments(Services());
  RunStbPreAssessments(Services());

  const auto sent = Sent("FK.TV.PreAssessmentSTB.v3");
  ASSERT_THAT(sent, SizeIs(1)) << "sent once";
  const Received request(sent[0]);
  EXPECT_EQ(request.Text("stb-cause"), "5");
  EXPECT_EQ(request.Text("external-id"), "60011");
  const std::string journal = sharedInstallation->Value("SELECT FKLOPNR FROM PATFHPSTB");
  EXPECT_EQ(sharedInstallation->Value("SELECT REQUESTID FROM FK WHERE FKLOPNR = " + journal), sent[0].requestId);

  // FK's decision (the simulator approves), then a later answer saying more is to come.
  FetchAll();
  EXPECT_EQ(
      sharedInstallation->Row("SELECT ASTATUS, BESVARAD IS NOT NULL AS ANSWERED, MOTTAGEN IS NULL AS NOTHING_PENDING "
                              "FROM PATFHPSTB"),
      (Row{{"astatus", "A"}, {"answered", "1"}, {"nothing_pending", "1"}}));
  EXPECT_FALSE(sharedInstallation->Value("SELECT STBID FROM PATFHPSTB").empty());
  Simulator().Enqueue("123456",
                      "<PreAssessmentSTBResponse.v3 request-id=\"" + sent[0].requestId +
                          "\"><pa-stb-id>4711</pa-stb-id><pa-stb-status>M</pa-stb-status>"
                          "<commentary id=\"1\"><code>K1</code><commentary>Intyg saknas</commentary></commentary>"
                          "<commentary id=\"2\"><code>K2</code><commentary>Komplettera</commentary></commentary>"
                          "</PreAssessmentSTBResponse.v3>");
  FetchAll();
  const Row pending =
      sharedInstallation->Row("SELECT ASTATUS, STBID, MOTTAGENTEXT, MOTTAGEN IS NOT NULL AS RECEIVED FROM PATFHPSTB");
  EXPECT_EQ(pending.at("astatus"), "M");
  EXPECT_EQ(pending.at("stbid"), "4711");
  EXPECT_EQ(pending.at("received"), "1");
  EXPECT_THAT(pending.at("mottagentext"), HasSubstr("Intyg saknas"));
  EXPECT_THAT(pending.at("mottagentext"), HasSubstr("Komplettera"));

  // Two applications under one journal row: which one FK decided is not known, so neither is written.
  sharedInstallation->Execute(
      "INSERT INTO PATFHPSTB (PATIENTNR, TERAPIPLANNR, LOPNR, KOD, SIGNERAD, FKLOPNR, SKICKAD) "
      "VALUES (1002, 6001, 2, '5', 2, " +
      journal + ", CURRENT_TIMESTAMP)");
  Simulator().Enqueue("123456", "<PreAssessmentSTBResponse.v3 request-id=\"" + sent[0].requestId +
                                    "\"><pa-stb-id>4712</pa-stb-id><pa-stb-status>D</pa-stb-status>"
                                    "</PreAssessmentSTBResponse.v3>");
  FetchAll();
  EXPECT_THAT(sharedInstallation->Rows("SELECT ASTATUS FROM PATFHPSTB ORDER BY LOPNR"),
              ElementsAre(Row{{"astatus", "M"}}, Row{{"astatus", ""}}));
  EXPECT_THAT(Log("GeneralError_"), HasSubstr("Error in Process_PreAssessmentClaimResponse_v2: No record found with "
                                              "FKLOPNR=" +
                                              journal));
}

TEST_F(PreAssessmentTest, AnApplicationFkRefusesIsMarkedSoAndNotSentAgain) {
  sharedInstallation->Execute(
      "INSERT INTO PATFHPSTB (PATIENTNR, TERAPIPLANNR, LOPNR, KOD, SIGNERAD) VALUES (1002, 6001, 1, '5', 2)");
  Simulator().Fault("FK.TV.PreAssessmentSTB.v3", "513", "Orsaken saknas");
  RunStbPreAssessments(Services());
  RunStbPreAssessments(Services());

  EXPECT_THAT(Sent("FK.TV.PreAssessmentSTB.v3"), SizeIs(1));
  EXPECT_EQ(sharedInstallation->Row("SELECT ASTATUS, SKICKAD IS NOT NULL AS SENT FROM PATFHPSTB"),
            (Row{{"astatus", "E"}, {"sent", "1"}}));
  EXPECT_THAT(sharedInstallation->Value("SELECT MESSAGESTATUS FROM FK WHERE FKLOPNR = (SELECT FKLOPNR FROM PATFHPSTB)"),
              StartsWith("ERemotableException1 error raised, with message: "));
}

TEST_F(PreAssessmentTest, AFinishedSpecialCareRegistrationIsReportedOnceAsAStatisticalVisit) {
  // Sven's registration 5001, finished and approved under a reported reason;
  // Ola's 5002 likewise, but none of its treatments has an agency code.
  const std::string reason = sharedInstallation->Value("SELECT MIN(KOD) FROM FK_STB WHERE TYP = 2");
  sharedInstallation->Execute(
      "UPDATE BEHUPPG SET AVSLBEH = '2026-11-21' WHERE BEHNR IN (5001, 5002);"
      "UPDATE TERAPI SET DIAGNOS = NULL WHERE UNIKNR = 9004;"
      "UPDATE TERAPI SET DATUM = '2026-11-05 08:00' WHERE UNIKNR = 9002;"
      "UPDATE TERAPI SET KOD = 'X99' WHERE UNIKNR = 9101;"
      "INSERT INTO TERAPIPLAN (TERAPIPLANNR, REGNR) VALUES (6101, 5001), (6102, 5002);"
      "INSERT INTO PATFHB (LOPNR, REGNR, PATIENTNR, FBGODKAND) VALUES (1, 6101, 1001, 'T'), (2, 6102, 1003, 'T');"
      "INSERT INTO PATFHBSTBAVSEENDE (PATFHBLOPNR, LOPNR, KOD) VALUES (1, 1, '" +
      reason + "'), (2, 1, '" + reason + "')");
  SendStatisticalVisits(Services());
  SendStatisticalVisits(Services());

  const auto sent = Sent("FK.TV.StatisticalVisit.v3");
  ASSERT_THAT(sent, SizeIs(1));
  const Received visit(sent[0]);
  EXPECT_EQ(visit.Text("social-security-number"), "195001011236");
  EXPECT_EQ(visit.Text("date"), "2026-11-05") << "the latest treatment's day";
  EXPECT_EQ(visit.Text("cause"), reason);
  EXPECT_EQ(visit.Text("teeth-count"), "26");
  EXPECT_EQ(visit.Text("untreated-teeth-count"), "1");
  std::vector<std::string> diagnoses;
  for (pugi::xml_node t : visit.root.children("treatment"))
    diagnoses.push_back(t.child("diagnosis").text().as_string());
  EXPECT_THAT(diagnoses, ::testing::Contains("0000")) << "the treatment without diagnosis";
  EXPECT_THAT(sharedInstallation->Rows("SELECT LOPNR, CAST(SKICKADTILLFK AS DATE) = CURRENT_DATE AS TODAY, "
                                       "CAST(SKICKADTILLFK AS DATE) AS DAY FROM PATFHB ORDER BY LOPNR"),
              ElementsAre(::testing::Contains(Row::value_type{"today", "1"}),
                          ::testing::Contains(Row::value_type{"day", "1899-12-30"})));
  EXPECT_THAT(Log("Information_"), HasSubstr("Överfört 2 Statistik till FK"));
  EXPECT_THAT(Log("Information_"), HasSubstr("Överfört 0 Statistik till FK"));
}

// A special-dental-care application whose receipt came too late stays sent
// until FK's decision; one that never reached FK goes with the next run
// under the same request.
TEST_F(PreAssessmentTest, AnApplicationIsSentOnceWhateverBecameOfTheSend) {
  sharedInstallation->Execute(
      "INSERT INTO PATFHPSTB (PATIENTNR, TERAPIPLANNR, LOPNR, KOD, SIGNERAD) VALUES (1002, 6001, 1, '5', 2)");
  const auto application = [] {
    return sharedInstallation->Row("SELECT FKLOPNR, SKICKAD IS NOT NULL AS SENT, ASTATUS FROM PATFHPSTB");
  };

  RunStbPreAssessments(Unreachable()->Services());
  const Row pending = application();
  EXPECT_EQ(pending.at("sent"), "0");
  EXPECT_EQ(pending.at("astatus"), "");
  ASSERT_FALSE(pending.at("fklopnr").empty());

  RunStbPreAssessments(TooLateFor("FK.TV.PreAssessmentSTB.v3")->Services());
  AwaitFksAnswer();
  const auto sent = Sent("FK.TV.PreAssessmentSTB.v3");
  ASSERT_THAT(sent, SizeIs(1));
  EXPECT_EQ(sent[0].requestId, RequestIdOf(pending.at("fklopnr")));
  EXPECT_EQ(application(), (Row{{"fklopnr", pending.at("fklopnr")}, {"sent", "1"}, {"astatus", ""}}));

  RunStbPreAssessments(Services());
  EXPECT_THAT(Sent("FK.TV.PreAssessmentSTB.v3"), SizeIs(1));
  FetchAll();
  EXPECT_EQ(application().at("astatus"), "A");
}

}  // namespace
}  // namespace vardbro
