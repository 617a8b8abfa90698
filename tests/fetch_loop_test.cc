// The fetch loop of the engine, run in this process against the agency
// simulator and the demo clinic's database of an installation whose program
// sent the claims: every answer FK delivers is kept, applied once, and the
// runs ask FK as often as their mode says.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "command/command_text.h"
#include "host/registry/settings.h"
#include "inbound/message_fetch.h"
#include "support/in_process_agency.h"
#include "support/installation.h"

namespace vardbro {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using Row = std::map<std::string, std::string>;

class FetchLoopTest : public testing::InstallationSuite {
 protected:
  // The program's own scheduler must not send or fetch while the tests do.
  static void SetUpTestSuite() { StartInstallation({.fkRelease = 5, .environment = {}, .schedulerIdle = true}); }

  void SetUp() override {
    InstallationSuite::SetUp();
    agency_ = std::make_unique<testing::InProcessAgency>(*sharedInstallation);
    harness_ = &agency_->Harness();
  }

  static std::string Send(const std::string& command) { return sharedInstallation->Send(command); }
  static testing::AgencySimulator& Simulator() { return sharedInstallation->Simulator(); }
  // Basket 4001 sent to FK by the program; the simulator queues its answer.
  static std::string SubmitBasket() {
    EXPECT_EQ(Send(sharedInstallation->ClinicCommand("Submit_Claim_Kundkorg",
                                                     {{"kundkorgnr", "4001"}, {"prislistetyp", "2"}})),
              "OK:");
    return sharedInstallation->Value(
        "SELECT REQUESTID FROM FK WHERE FKLOPNR = (SELECT FKLOPNR FROM M_KUNDKORG "
        "WHERE KUNDKORGNR = 4001)");
  }
  static int GetMessageCalls() {
    int calls = 0;
    for (const testing::SimulatorRequest& request : Simulator().Received()) {
      calls += request.operation == "FK.TV.GetMessage" ? 1 : 0;
    }
    return calls;
  }
  static Row Basket() {
    return sharedInstallation->Row("SELECT FKGODKAND, STATUS, CLAIMAMOUNT FROM M_KUNDKORG WHERE KUNDKORGNR = 4001");
  }
  static Row Journal() {
    return sharedInstallation->Row(
        "SELECT FKMESSAGE, QUICKREQUESTCOUNT FROM FK WHERE FKLOPNR = (SELECT FKLOPNR FROM M_KUNDKORG "
        "WHERE KUNDKORGNR = 4001)");
  }
  static std::vector<Row> Kept() {
    return sharedInstallation->Rows("SELECT SVARSTYP, STATUS, KLINIKID, ORGNR FROM FKSVAR ORDER BY SVARNR");
  }
  void Run(FetchMode mode) { FetchAllMessages(agency_->Services(), mode); }
  // Where the answers the database could not keep wait: beside the logs of
  // this process's temporary directory.
  std::filesystem::path SetAsideDirectory() const { return harness_->directory / "NV_Vardbro_AnswersNotKept"; }
  std::string FetchCommand(const std::string& requestId) const {
    return Send(sharedInstallation->ClinicCommand("Timer_FetchAllMessages",
                                                  {{"requestid", requestId}, {"user_id", "19121212-1212"}}));
  }

  std::unique_ptr<testing::InProcessAgency> agency_;
  testing::ExchangeHarness* harness_ = nullptr;
};

TEST_F(FetchLoopTest, AFullRunAsksUntilTheQueueIsEmptyAndKeepsAndAppliesWhatIsApplied) {
  const std::string requestId = SubmitBasket();
  Simulator().Enqueue("123456", R"(<TestRoundTripResponse request-id="aaaaaaaa-0000-4000-8000-000000000001"/>)");
  Simulator().Enqueue("123456", R"(<SubscriptionDentalCareNotificationResponse.v4 )"
                                R"(request-id="aaaaaaaa-0000-4000-8000-000000000002"><contract-id>7</contract-id>)"
                                R"(</SubscriptionDentalCareNotificationResponse.v4>)");
  Run(FetchMode::Full);

  EXPECT_EQ(GetMessageCalls(), 4) << "three answers and the empty queue";
  EXPECT_EQ(Simulator().QueueSize("123456"), 0);
  EXPECT_EQ(Basket(), (Row{{"fkgodkand", "T"}, {"status", "A"}, {"claimamount", "11100"}}));
  EXPECT_EQ(Journal(), (Row{{"fkmessage", "OK:"}, {"quickrequestcount", "2007"}}));
  EXPECT_THAT(sharedInstallation->Rows("SELECT STATUS FROM M_HANDELSE WHERE KUNDKORGNR = 4001 AND ITEMID IS NOT NULL"),
              ::testing::Each(Row{{"status", "A"}}));
  // Only the submission answer is applied; the round trip and the
  // subscription answer have nothing to apply and are not kept.
  EXPECT_THAT(
      Kept(),
      ElementsAre(Row{
          {"svarstyp", "SubmitClaimResponse.v4"}, {"status", "A"}, {"klinikid", "123456"}, {"orgnr", "5566778899"}}));
  EXPECT_THAT(sharedInstallation->Value("SELECT REQUESTID FROM FKSVAR"), requestId);
  // The log file keeps a report on one line: its line breaks become tabs.
  EXPECT_THAT(harness_->Log("Fetch_AllMessages finished_"),
              HasSubstr("Fetch_AllMessages finished: \t1 SubmitClaims, \t0 PreAssessMentClaims, \t0 "
                        "PreAssessMentSTBClaims, \t0 Samlingsräkningar, \t0 Abonnemang, \t0 Makulerade, \t0 "
                        "SendAttachMents, \t0 Felaktiga poster"));

  // The next run finds nothing to do.
  Run(FetchMode::Full);
  EXPECT_EQ(GetMessageCalls(), 5);
  EXPECT_THAT(Kept(), ::testing::SizeIs(1));
}

TEST_F(FetchLoopTest, AQuickRunPollsEachAwaitedRequestOnceAndAtMostTenTimes) {
  const std::string requestId = SubmitBasket();
  Run(FetchMode::Quick);
  EXPECT_EQ(GetMessageCalls(), 1);
  EXPECT_EQ(Journal().at("quickrequestcount"), "1007") << "written when the answer arrived in a quick run";
  EXPECT_EQ(Basket().at("claimamount"), "11100");
  EXPECT_EQ(Simulator().Received().back().message.find(requestId) != std::string::npos, true);

  // A request polled for the tenth time without an answer is not polled again.
  sharedInstallation->Execute("UPDATE FK SET QUICKREQUESTCOUNT = 9");
  Run(FetchMode::Quick);
  EXPECT_EQ(Journal().at("quickrequestcount"), "10");
  Run(FetchMode::Quick);
  EXPECT_EQ(GetMessageCalls(), 2);
}

TEST_F(FetchLoopTest, TheFetchCommandAnswersItsCountAndResponseIdOrFksErrorText) {
  EXPECT_EQ(FetchCommand("aaaaaaaa-0000-4000-8000-00000000000f"), "OK:1,") << "the empty queue";

  const std::string requestId = SubmitBasket();
  EXPECT_EQ(FetchCommand(requestId), "OK:2," + requestId);
  EXPECT_EQ(Basket().at("claimamount"), "11100");

  // A claim answer with two failed items: FK's error text, not a count.
  Simulator().Enqueue("123456", "<ClaimResponse request-id=\"" + requestId +
                                    "\"><claim-id>77</claim-id><claim-amount>0</claim-amount>"
                                    "<failed-reimbursement item-id=\"1\"><reimbursement-comment>Saknas"
                                    "</reimbursement-comment></failed-reimbursement>"
                                    "<failed-reimbursement item-id=\"2\"><reimbursement-comment>Fel tand"
                                    "</reimbursement-comment></failed-reimbursement></ClaimResponse>");
  EXPECT_EQ(FetchCommand(requestId), "ERROR: ITEMID1=Saknas, ITEMID2=Fel tand,");
  EXPECT_EQ(Journal().at("fkmessage"), "ERROR: ITEMID1=Saknas, ITEMID2=Fel tand,");

  // FK rejects the awaited request: its error texts, as the journal gets them.
  Simulator().Enqueue("123456", "<ErrorMessage request-id=\"" + requestId +
                                    "\"><error><error-code>105</error-code>"
                                    "<error-text>T1</error-text></error><error><error-code>7</error-code>"
                                    "<error-text>T2</error-text></error></ErrorMessage>");
  EXPECT_EQ(FetchCommand(requestId), "ERROR: T1,,T2,");
  EXPECT_EQ(Journal().at("fkmessage"), "T1,,T2,");
}

TEST_F(FetchLoopTest, AnAnswerKeptButNotAppliedIsAppliedByTheNextFullRun) {
  const std::string requestId = SubmitBasket();
  Simulator().Reset();  // FK delivered the answer; the program stopped before applying it
  sharedInstallation->Execute(
      "INSERT INTO FKSVAR (SVARNR, MOTTAGEN, REQUESTID, SVARSTYP, STATUS, FORSOK, SVAR) VALUES (1, GETDATE(), '" +
      requestId +
      "', 'SubmitClaimResponse.v4', 'P', 0, '<FK.TV.GetMessageResponse request-id=\"r\">"
      "<SubmitClaimResponse.v4 request-id=\"" +
      requestId +
      "\"><claim-id>5</claim-id><claim-status>A</claim-status>"
      "<claim-amount>500.25</claim-amount></SubmitClaimResponse.v4></FK.TV.GetMessageResponse>')");
  Run(FetchMode::Full);
  EXPECT_EQ(Basket().at("claimamount"), "500.25");
  EXPECT_THAT(Kept(), ElementsAre(Row{
                          {"svarstyp", "SubmitClaimResponse.v4"}, {"status", "A"}, {"klinikid", ""}, {"orgnr", ""}}));
  EXPECT_EQ(GetMessageCalls(), 1);
}

// A kind of answer this version does not apply yet is kept, untouched and
// uncounted, for the version that applies it.
// FK rejects the submitted basket after its receipt: with code 002 the
// basket may be sent again, with another code it stays sent; a rejection of
// a request nobody journaled is only logged.
TEST_F(FetchLoopTest, AnErrorMessageMarksTheRejectedBasketAndItsJournalRow) {
  struct Case {
    const char* firstCode;
    bool sendAgain;
  } cases[] = {{"002", true}, {"105", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstCode);
    sharedInstallation->Reset();
    const std::string requestId = SubmitBasket();
    Run(FetchMode::Full);  // the claim's own answer
    Simulator().Enqueue("123456", "<ErrorMessage request-id=\"" + requestId + "\"><error><error-code>" + c.firstCode +
                                      "</error-code><error-text>T1</error-text></error><error>"
                                      "<error-code>7</error-code><error-text>T2</error-text>"
                                      "<error-details>D2</error-details></error></ErrorMessage>");
    Run(FetchMode::Full);

    EXPECT_EQ(sharedInstallation->Row("SELECT FKGODKAND, SKICKATDATUM IS NULL AS UNSENT FROM M_KUNDKORG "
                                      "WHERE KUNDKORGNR = 4001"),
              (Row{{"fkgodkand", "F"}, {"unsent", c.sendAgain ? "1" : "0"}}));
    EXPECT_EQ(sharedInstallation->Row("SELECT FKMESSAGE, MESSAGESTATUS FROM FK WHERE REQUESTID = '" + requestId + "'"),
              (Row{{"fkmessage", "T1,,T2,"},
                   {"messagestatus", std::string("T1,,T2,error_code=") + c.firstCode +
                                         ",error_text=T1,error_details=,error_code=7,error_text=T2,"
                                         "error_details=D2"}}));
    EXPECT_EQ(sharedInstallation->Value("SELECT STATUS FROM FKSVAR WHERE SVARSTYP = 'ErrorMessage'"), "A");
  }

  Simulator().Enqueue("123456", R"(<ErrorMessage request-id="aaaaaaaa-0000-4000-8000-000000000009"><error>)"
                                R"(<error-code>1</error-code><error-text>Okänd</error-text></error></ErrorMessage>)");
  Run(FetchMode::Full);
  EXPECT_THAT(harness_->Log("GeneralError_"),
              HasSubstr("Missing requestID in FK: aaaaaaaa-0000-4000-8000-000000000009, Error: Okänd,error_code=1"));
}

// FK's payment for Sven's claimed basket and two other claims, as FK queues it.
std::string PaymentAnswer(const std::string& basketClaimId) {
  const auto claim = [](const std::string& id, const std::string& amount) {
    return "<reimbursed-claim><claim-id>" + id + "</claim-id><claim-amount>" + amount +
           "</claim-amount><social-security-number>195001011236</social-security-number></reimbursed-claim>";
  };
  return "<PaymentSpecificationResponse.v2 request-id=\"aaaaaaaa-0000-4000-8000-000000000021\">"
         "<clinic-id>123456</clinic-id><payment-id>7001</payment-id><total-amount>11400.00</total-amount>"
         "<issue-date>2026-12-10</issue-date>" +
         claim(basketClaimId, "11100.00") + claim("500000091", "200.00") + claim("500000092", "100.00") +
         "</PaymentSpecificationResponse.v2>";
}

// A payment the database refuses (its second claim) leaves nothing written,
// waits kept, is written out for an operator, and is stored — once, with its
// voucher — when the database accepts it.
TEST_F(FetchLoopTest, APaymentTheDatabaseRefusesWaitsAndIsStoredOnceWhenItIsAccepted) {
  SubmitBasket();
  Run(FetchMode::Full);
  const std::string claimId = sharedInstallation->Value("SELECT CLAIMID FROM M_KUNDKORG WHERE KUNDKORGNR = 4001");
  const std::string vouchers = sharedInstallation->Value("SELECT COUNT(*) FROM M_BOKFORINGRAD_RT");
  sharedInstallation->Execute("ALTER TABLE FKBETCLAIM ADD CONSTRAINT REFUSE_C91 CHECK (CLAIMID <> '500000091')");
  Simulator().Enqueue("123456", PaymentAnswer(claimId));
  Run(FetchMode::Full);

  EXPECT_EQ(sharedInstallation->Value("SELECT COUNT(*) FROM FKBETALNING"), "0");
  EXPECT_EQ(sharedInstallation->Value("SELECT COUNT(*) FROM FKBETCLAIM"), "0");
  EXPECT_EQ(
      sharedInstallation->Row("SELECT STATUS, FORSOK FROM FKSVAR WHERE SVARSTYP = 'PaymentSpecificationResponse.v2'"),
      (Row{{"status", "P"}, {"forsok", "1"}}));
  const std::string manual = harness_->Log("FKPaymentsToInsertManually_");
  EXPECT_THAT(manual, HasSubstr("Payment 7001 could not be stored; it waits as answer "));
  EXPECT_THAT(manual, HasSubstr("7001, 123456, 11400.00, 2026-12-10"));
  EXPECT_THAT(manual, HasSubstr("7001, " + claimId + ", 11100.00, , 195001011236, "));
  EXPECT_THAT(manual, HasSubstr("7001, 500000091, 200.00, , 195001011236, "));
  EXPECT_THAT(manual, HasSubstr("7001, 500000092, 100.00, , 195001011236, "));

  sharedInstallation->Execute("ALTER TABLE FKBETCLAIM DROP CONSTRAINT REFUSE_C91");
  Run(FetchMode::Full);
  Run(FetchMode::Full);
  EXPECT_EQ(sharedInstallation->Value("SELECT COUNT(*) FROM FKBETALNING"), "1");
  EXPECT_EQ(sharedInstallation->Value(
                "SELECT string_agg(CLAIMID || '=' || CLAIMAMOUNT, ' ' ORDER BY CLAIMID) FROM FKBETCLAIM"),
            claimId + "=11100.00 500000091=200.00 500000092=100.00");
  EXPECT_EQ(sharedInstallation->Value("SELECT STATUS FROM FKSVAR WHERE SVARSTYP = 'PaymentSpecificationResponse.v2'"),
            "A");
  EXPECT_EQ(sharedInstallation->Value("SELECT COUNT(*) FROM M_BOKFORINGRAD_RT"),
            std::to_string(std::stoi(vouchers) + 2))
      << "the paid basket's payment voucher, once";
}

// FK has dropped an answer once it delivered it: when the database cannot
// keep it, it waits in a file, nothing of it is applied, and the run asks
// that database's clinics nothing more. The next full run keeps and applies
// it, once; only when no file can be written either is the whole answer
// logged for an operator.
TEST_F(FetchLoopTest, AnAnswerTheDatabaseCannotKeepWaitsInAFileForTheNextRun) {
  const std::string requestId = SubmitBasket();
  Simulator().Enqueue("123456", R"(<TestRoundTripResponse request-id="aaaaaaaa-0000-4000-8000-000000000001"/>)");
  sharedInstallation->Execute("ALTER TABLE FKSVAR RENAME TO FKSVAR_AWAY");
  Run(FetchMode::Full);
  sharedInstallation->Execute("ALTER TABLE FKSVAR_AWAY RENAME TO FKSVAR");

  EXPECT_EQ(GetMessageCalls(), 1);
  EXPECT_EQ(Simulator().QueueSize("123456"), 1);
  EXPECT_EQ(Basket().at("claimamount"), "");
  const std::string log = harness_->Log("FKAnswersNotKept_");
  EXPECT_THAT(log, HasSubstr("Error in Timer_FetchAllMessages: an answer FK delivered could not be kept ("));
  EXPECT_THAT(log, HasSubstr("; it waits in " + SetAsideDirectory().string() + "/"));
  EXPECT_THAT(log, HasSubstr(" until a run can keep it. Clinic 123456, organisation 5566778899"));
  EXPECT_THAT(log, Not(HasSubstr("<SubmitClaimResponse.v4"))) << "the file holds the answer";

  Run(FetchMode::Full);
  EXPECT_EQ(Basket().at("claimamount"), "11100");
  EXPECT_EQ(GetMessageCalls(), 3) << "the round trip and the empty queue";
  EXPECT_THAT(
      Kept(),
      ElementsAre(Row{
          {"svarstyp", "SubmitClaimResponse.v4"}, {"status", "A"}, {"klinikid", "123456"}, {"orgnr", "5566778899"}}));
  EXPECT_TRUE(std::filesystem::is_empty(SetAsideDirectory()));
  Run(FetchMode::Full);
  EXPECT_THAT(Kept(), ::testing::SizeIs(1));
}

// The database server restarts while FK holds the GetMessage a while: the
// connections idle meanwhile are checked before their next use, so the
// answer is kept and applied by this run instead of waiting in a file.
TEST_F(FetchLoopTest, AnAnswerDeliveredWhileTheDatabaseServerRestartedIsKeptAndAppliedAtOnce) {
  SubmitBasket();
  Simulator().Delay("FK.TV.GetMessage", 2.0);
  std::thread restart([] {
    if (!testing::WaitUntil([] { return Simulator().Delayed() == 1; }, std::chrono::seconds(60))) return;
    sharedInstallation->Execute(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
        "AND pid <> pg_backend_pid()");
  });
  Run(FetchMode::Full);
  restart.join();

  EXPECT_EQ(Basket().at("claimamount"), "11100");
  EXPECT_THAT(
      Kept(),
      ElementsAre(Row{
          {"svarstyp", "SubmitClaimResponse.v4"}, {"status", "A"}, {"klinikid", "123456"}, {"orgnr", "5566778899"}}));
  EXPECT_FALSE(std::filesystem::exists(SetAsideDirectory()) && !std::filesystem::is_empty(SetAsideDirectory()));
  EXPECT_EQ(harness_->Log("GeneralError_"), "");
}

// A set-aside file that someone else could have changed is never applied:
// it stays where it is and is reported with why, and is applied once it is
// the program's own again. (Each check on its own is proved beside the spool.)
TEST_F(FetchLoopTest, ASetAsideAnswerThatFailsItsChecksIsReportedAndNotApplied) {
  SubmitBasket();
  sharedInstallation->Execute("ALTER TABLE FKSVAR RENAME TO FKSVAR_AWAY");
  Run(FetchMode::Full);
  sharedInstallation->Execute("ALTER TABLE FKSVAR_AWAY RENAME TO FKSVAR");
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(SetAsideDirectory())) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  const std::filesystem::path file = files[0];

  std::filesystem::permissions(file, std::filesystem::perms(0660));
  Run(FetchMode::Full);
  EXPECT_EQ(Basket().at("claimamount"), "");
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_THAT(harness_->Log("GeneralError_"),
              HasSubstr("Error in Timer_FetchAllMessages: an answer set aside is not applied and stays where it is: " +
                        file.string() + ": others may write to it (mode 0660)"));

  std::filesystem::permissions(file, std::filesystem::perms(0600));
  Run(FetchMode::Full);
  EXPECT_EQ(Basket().at("claimamount"), "11100");
  EXPECT_TRUE(std::filesystem::is_empty(SetAsideDirectory()));
}

TEST_F(FetchLoopTest, AnAnswerNeitherKeptNorSetAsideIsLoggedWholeForAnOperator) {
  const std::string requestId = SubmitBasket();
  testing::WriteFile(SetAsideDirectory(), "a file where the directory belongs");
  sharedInstallation->Execute("ALTER TABLE FKSVAR RENAME TO FKSVAR_AWAY");
  Run(FetchMode::Full);
  sharedInstallation->Execute("ALTER TABLE FKSVAR_AWAY RENAME TO FKSVAR");

  const std::string log = harness_->Log("FKAnswersNotKept_");
  EXPECT_THAT(log, HasSubstr(") nor set aside ("));
  EXPECT_THAT(log, HasSubstr("; apply it by hand. Clinic 123456, organisation 5566778899, answer: "
                             "<FK.TV.GetMessageResponse"));
  EXPECT_THAT(log, HasSubstr("<SubmitClaimResponse.v4 request-id=\"" + requestId + "\""));
  EXPECT_EQ(Basket().at("claimamount"), "");
}

// A GetMessage answer whose slots break the schema, in the SOAP envelope FK
// sends it in.
std::string IncompleteAnswer(const std::string& slots) {
  return R"(<?xml version="1.0" encoding="utf-8"?>)"
         R"(<env:Envelope xmlns:env="http://www.w3.org/2003/05/soap-envelope"><env:Body>)"
         R"(<FK.TV.GetMessageResponse xmlns="http://fk.example/SHS/xsd/tanden" request-id="{request-id}">)" +
         slots + "</FK.TV.GetMessageResponse></env:Body></env:Envelope>";
}

// FK hands each answer over once, so an answer that lacks what the schema
// requires, or says something the program does not know, is applied as far
// as it goes and what it lacked is said, on the answer's journal row and in
// one log line an operator can search for; it is never left as unreadable.
// What it lacks is never taken for a value FK gave: no status, no amount.
TEST_F(FetchLoopTest, AnAnswerThatBreaksTheSchemaIsAppliedAsFarAsItGoes) {
  const auto items = [] {
    return sharedInstallation->Rows(
        "SELECT ITEMID, STATUS FROM M_HANDELSE WHERE KUNDKORGNR = 4001 AND ITEMID IS NOT NULL ORDER BY ITEMID");
  };
  const std::string requestId = SubmitBasket();
  Simulator().Reset();  // FK's own answer is the one scripted below
  const Row sent = Basket();
  const std::vector<Row> linesSent = items();
  ASSERT_GE(linesSent.size(), 2u);
  Simulator().AnswerRaw("FK.TV.GetMessage",
                        IncompleteAnswer("<SubmitClaimResponse.v4 request-id=\"" + requestId +
                                         "\"><claim-id>500000077</claim-id><claim-amount>9100.00</claim-amount>"
                                         "<item-result item-id=\"1\"><status>A</status></item-result>"
                                         "<item-result item-id=\"2\"><status>Q</status><reimbursement-comment>Ny"
                                         "</reimbursement-comment></item-result></SubmitClaimResponse.v4>"));
  Run(FetchMode::Full);

  // The amount and claim id FK gave are written; the verdict FK did not give
  // leaves the basket's, and line 2's, as they were.
  EXPECT_EQ(Basket(),
            (Row{{"fkgodkand", sent.at("fkgodkand")}, {"status", sent.at("status")}, {"claimamount", "9100"}}));
  EXPECT_EQ(sharedInstallation->Value("SELECT CLAIMID FROM M_KUNDKORG WHERE KUNDKORGNR = 4001"), "500000077");
  std::vector<Row> expectedLines = linesSent;
  expectedLines[0].at("status") = "A";
  EXPECT_EQ(items(), expectedLines);
  EXPECT_EQ(
      sharedInstallation->Value("SELECT REIMBURSMENTCOMMENT FROM M_HANDELSE WHERE KUNDKORGNR = 4001 AND ITEMID = 2"),
      "Ny");
  EXPECT_EQ(sharedInstallation->Row("SELECT STATUS, MEDDELANDE FROM FKSVAR"),
            (Row{{"status", "A"},
                 {"meddelande",
                  R"(invalid ClaimItemStatusType "Q" of element "status" in )"
                  R"(FK.TV.GetMessageResponse/SubmitClaimResponse.v4/item-result[2]; )"
                  R"(missing required element "claim-status" in FK.TV.GetMessageResponse/SubmitClaimResponse.v4)"}}));
  EXPECT_EQ(sharedInstallation->Value("SELECT MESSAGESTATUS FROM FK WHERE REQUESTID = '" + requestId + "'"),
            "Incomplete answer from FK: " + sharedInstallation->Value("SELECT MEDDELANDE FROM FKSVAR"));
  const std::string log = harness_->Log("FKAnswerIncomplete_");
  EXPECT_THAT(log, HasSubstr("Incomplete answer from FK: SubmitClaimResponse.v4 for request-id \"" + requestId +
                             "\" (kept as answer " + sharedInstallation->Value("SELECT SVARNR FROM FKSVAR") +
                             " in FKSVAR) is applied as far as it goes; it lacks: invalid ClaimItemStatusType"));
  EXPECT_THAT(log, HasSubstr(R"(; missing required element "claim-status" in )"));
}

// A paid claim without its amount is paid 0, as FK's payments have always
// been read; the payment is applied, and the gap reported.
TEST_F(FetchLoopTest, APaymentLineWithoutItsAmountIsStoredWithAmountZero) {
  Simulator().AnswerRaw(
      "FK.TV.GetMessage",
      IncompleteAnswer("<PaymentSpecificationResponse.v2 request-id=\"aaaaaaaa-0000-4000-8000-000000000031\">"
                       "<clinic-id>123456</clinic-id><payment-id>7002</payment-id><total-amount>200.00</total-amount>"
                       "<issue-date>2026-12-10</issue-date>"
                       "<reimbursed-claim><claim-id>500000091</claim-id><claim-amount>200.00</claim-amount>"
                       "</reimbursed-claim><reimbursed-claim><claim-id>500000092</claim-id></reimbursed-claim>"
                       "</PaymentSpecificationResponse.v2>"));
  Run(FetchMode::Full);

  EXPECT_EQ(sharedInstallation->Value("SELECT COUNT(*) FROM FKBETALNING WHERE PAYMENTID = '7002'"), "1");
  EXPECT_EQ(
      sharedInstallation->Value("SELECT string_agg(CLAIMID || '=' || COALESCE(CAST(CLAIMAMOUNT AS varchar), 'none'), "
                                "' ' ORDER BY CLAIMID) FROM FKBETCLAIM"),
      "500000091=200.00 500000092=none")
      << "an amount of 0 is not written";
  EXPECT_THAT(Kept(), ElementsAre(Row{{"svarstyp", "PaymentSpecificationResponse.v2"},
                                      {"status", "A"},
                                      {"klinikid", "123456"},
                                      {"orgnr", "5566778899"}}));
  EXPECT_THAT(harness_->Log("FKAnswerIncomplete_"),
              HasSubstr(R"(PaymentSpecificationResponse.v2 for request-id "aaaaaaaa-0000-4000-8000-000000000031")"
                        R"( (kept as answer )"));
  EXPECT_THAT(harness_->Log("FKAnswerIncomplete_"),
              HasSubstr(R"(it lacks: missing required element "claim-amount" in )"
                        R"(FK.TV.GetMessageResponse/PaymentSpecificationResponse.v2/reimbursed-claim[2])"));
}

// An amount that is there but is no amount is never taken for 0: the part
// that carries it is not applied, and waits kept for the next run and, in
// the end, for an operator.
TEST_F(FetchLoopTest, AnAmountThatIsNoAmountKeepsItsAnswerWaiting) {
  const std::string requestId = SubmitBasket();
  Simulator().Reset();
  Simulator().AnswerRaw("FK.TV.GetMessage",
                        IncompleteAnswer("<SubmitClaimResponse.v4 request-id=\"" + requestId +
                                         "\"><claim-status>A</claim-status><claim-amount>12,3x</claim-amount>"
                                         "</SubmitClaimResponse.v4>"));
  Simulator().AnswerRaw(
      "FK.TV.GetMessage",
      IncompleteAnswer("<PaymentSpecificationResponse.v2 request-id=\"aaaaaaaa-0000-4000-8000-000000000033\">"
                       "<clinic-id>123456</clinic-id><payment-id>7003</payment-id><total-amount>1</total-amount>"
                       "<issue-date>2026-12-10</issue-date><reimbursed-claim><claim-id>500000093</claim-id>"
                       "<claim-amount>12,3x</claim-amount></reimbursed-claim></PaymentSpecificationResponse.v2>"));
  Run(FetchMode::Full);

  EXPECT_EQ(Basket().at("claimamount"), "");
  EXPECT_EQ(sharedInstallation->Value("SELECT COUNT(*) FROM FKBETCLAIM"), "0");
  EXPECT_EQ(sharedInstallation->Value("SELECT COUNT(*) FROM CLAIMHEAD"), "0");
  EXPECT_EQ(sharedInstallation->Rows("SELECT SVARSTYP, STATUS, FORSOK FROM FKSVAR ORDER BY SVARNR"),
            (std::vector<Row>{{{"svarstyp", "SubmitClaimResponse.v4"}, {"status", "P"}, {"forsok", "1"}},
                              {{"svarstyp", "PaymentSpecificationResponse.v2"}, {"status", "P"}, {"forsok", "1"}}}));
  EXPECT_THAT(harness_->Log("GeneralError_"), HasSubstr("\"12,3x\" is not an amount"));
  EXPECT_THAT(harness_->Log("FKPaymentsToInsertManually_"), HasSubstr("7003, 500000093, 12,3x, , , "));
}

// Only what is not a GetMessage answer at all is kept as unreadable, for an
// operator: a document that is no XML, or another answer's envelope.
TEST_F(FetchLoopTest, WhatIsNoGetMessageAnswerIsKeptAsUnreadable) {
  const struct {
    const char* name;
    std::string body;
    const char* reported;
  } cases[] = {
      {"no XML", "<html><body>Proxy error", "not well-formed XML"},
      {"another answer",
       R"(<env:Envelope xmlns:env="http://www.w3.org/2003/05/soap-envelope"><env:Body>)"
       R"(<FK.TV.ReceiptResponse xmlns="http://fk.example/SHS/xsd/tanden" request-id="{request-id}"/>)"
       R"(</env:Body></env:Envelope>)",
       R"(missing element "FK.TV.GetMessageResponse")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sharedInstallation->Reset();
    Simulator().AnswerRaw("FK.TV.GetMessage", c.body);
    Run(FetchMode::Full);
    const Row kept = sharedInstallation->Row("SELECT STATUS, MEDDELANDE, SVAR FROM FKSVAR");
    EXPECT_EQ(kept.at("status"), "U");
    EXPECT_THAT(kept.at("meddelande"), HasSubstr(c.reported));
    EXPECT_THAT(kept.at("svar"), HasSubstr(c.name == std::string("no XML") ? "Proxy error" : "FK.TV.ReceiptResponse"));
    EXPECT_THAT(harness_->Log("GeneralError_"), HasSubstr("Error in Timer_FetchAllMessages.Repeat_Until(Done): "));
  }
}

// What the runs count: each run by mode and how it ended, each answer part
// tried by kind and whether it settled, and per organisation slot what the
// scheduler's last run did there, named as the summary line names it.
TEST_F(FetchLoopTest, EachRunAndEachAnswerItTriedIsCounted) {
  const ProgramMetrics& metrics = harness_->Reporting().Metrics();
  const std::string requestId = SubmitBasket();
  // A pending answer kept under a name no routine knows, and one that is
  // no answer at all.
  sharedInstallation->Execute(
      "INSERT INTO FKSVAR (SVARNR, MOTTAGEN, REQUESTID, SVARSTYP, STATUS, FORSOK, SVAR) VALUES "
      "(901, GETDATE(), 'r1', 'Mystery.v9', 'P', 0, '<x/>'), "
      "(902, GETDATE(), 'r2', 'PaymentSpecificationResponse.v2', 'P', 0, 'ingen XML')");
  Run(FetchMode::Full);

  EXPECT_EQ(metrics.FetchRuns().Value({"full", "ok"}), 1u);
  EXPECT_EQ(metrics.FetchAnswers().Value({"SubmitClaimResponse.v4", "applied"}), 1u);
  EXPECT_EQ(metrics.FetchAnswers().Value({"unknown", "not_applied"}), 1u);
  EXPECT_EQ(metrics.FetchAnswers().Value({"PaymentSpecificationResponse.v2", "not_applied"}), 1u);
  std::string page;
  metrics.Render(page);
  EXPECT_THAT(page, Not(HasSubstr("Mystery")));
  EXPECT_EQ(metrics.AgencyExchanges().Value({"FK_TV_GetMessage", "ok"}), 2u) << "the answer and the empty queue";
  const auto slot = metrics.LastFetchOfSlot(1);
  ASSERT_TRUE(slot.has_value());
  EXPECT_EQ(slot->mode, "full");
  EXPECT_EQ(slot->errors, 0);
  EXPECT_EQ(slot->lastError, "");
  EXPECT_THAT(
      slot->answers,
      ElementsAre(std::pair<std::string, int>{"SubmitClaims", 1}, std::pair<std::string, int>{"PreAssessMentClaims", 0},
                  std::pair<std::string, int>{"PreAssessMentSTBClaims", 0},
                  std::pair<std::string, int>{"Samlingsräkningar", 0}, std::pair<std::string, int>{"Abonnemang", 0},
                  std::pair<std::string, int>{"Makulerade", 0}, std::pair<std::string, int>{"SendAttachMents", 0},
                  std::pair<std::string, int>{"Felaktiga poster", 0}));
  EXPECT_FALSE(metrics.LastFetchOfSlot(2).has_value()) << "an empty slot is not fetched for";
  sharedInstallation->Execute("DELETE FROM FKSVAR WHERE SVARNR > 900");

  // A quick run with nothing awaited; then one whose exchange fails: the row
  // ends in an error, the run itself does not.
  Run(FetchMode::Quick);
  EXPECT_EQ(metrics.FetchRuns().Value({"quick", "ok"}), 1u);
  sharedInstallation->Execute("UPDATE FK SET QUICKREQUESTCOUNT = 0");
  Simulator().Fault("FK.TV.GetMessage", "1234", "Kön är stängd");
  Run(FetchMode::Quick);
  EXPECT_EQ(metrics.FetchRuns().Value({"quick", "ok"}), 2u);
  EXPECT_EQ(metrics.AgencyExchanges().Value({"FK_TV_GetMessage", "fault"}), 1u);
  EXPECT_EQ(metrics.LastFetchOfSlot(1)->mode, "quick");
  EXPECT_EQ(metrics.LastFetchOfSlot(1)->errors, 1);
  EXPECT_THAT(metrics.LastFetchOfSlot(1)->lastError, HasSubstr("Kön är stängd"));
  Simulator().Reset();

  // The command's run, in this process.
  const std::string document = sharedInstallation->ClinicCommand(
      "Timer_FetchAllMessages", {{"requestid", requestId}, {"user_id", "19121212-1212"}});
  CommandContext context;
  context.organisationNumber = testing::Installation::kOrganisationNumber;
  context.clientConnectionString = GlobalAnslutningFrom(CommandParameters(document).ConnectionString());
  CommandRequest command{document, context};
  EXPECT_FALSE(FetchAllMessagesForCommand(agency_->Services(), command).Failed());
  EXPECT_EQ(metrics.FetchRuns().Value({"command", "ok"}), 1u);

  // A run whose database cannot be reached: the slot says so.
  sharedInstallation->Database().AllowConnections(false);
  Run(FetchMode::Full);
  sharedInstallation->Database().AllowConnections(true);
  EXPECT_EQ(metrics.FetchRuns().Value({"full", "ok"}), 2u);
  EXPECT_EQ(metrics.LastFetchOfSlot(1)->errors, 1);
  EXPECT_THAT(metrics.LastFetchOfSlot(1)->lastError, HasSubstr("Det gick inte att ansluta till databasen!"));
  EXPECT_GE(metrics.DatabaseConnectFailures().Value({}), 1u);
  EXPECT_EQ(metrics.FetchRuns().Value({"full", "error"}) + metrics.FetchRuns().Value({"quick", "error"}) +
                metrics.FetchRuns().Value({"command", "error"}),
            0u);
}

TEST_F(FetchLoopTest, WithoutOrganisationsNothingIsAskedAndNoSummaryIsLogged) {
  SubmitBasket();
  WriteSetting("\\Organisation\\OrgNr1", "OrganisationsNr", "");
  Run(FetchMode::Full);
  WriteSetting("\\Organisation\\OrgNr1", "OrganisationsNr", testing::Installation::kOrganisationNumber);
  EXPECT_EQ(GetMessageCalls(), 0);
  EXPECT_THAT(harness_->Log("Fetch_AllMessages finished_"), IsEmpty());
  EXPECT_THAT(Kept(), IsEmpty());
}

}  // namespace
}  // namespace vardbro
