// A cash-desk basket goes to FK as a claim once. The real vardbro gets
// "Submit_Claim_Kundkorg" for the demo clinic's basket 4001 over HTTP (and,
// where FK's answer must come too late, the same handler runs in this
// process with a short response time), against the agency simulator and the
// practice database: a basket that is sent, or may have been, is refused with
// a reply naming its claim until FK's answer settles it; only FK's definite
// refusal or its error message 002 lets it go again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <stdexcept>

#include "command/command_handlers.h"
#include "operations/claims/basket_submission.h"
#include "operations/claims/claim_reversal.h"
#include "support/in_process_agency.h"
#include "support/installation.h"

namespace vardbro {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::SizeIs;
using ::testing::StartsWith;
using Row = std::map<std::string, std::string>;

constexpr const char* kClinic = "123456";

class ClaimSentOnceTest : public testing::InstallationSuite {
 protected:
  // Nothing fetches FK's answers but the tests' own commands.
  static void SetUpTestSuite() { StartInstallation({.fkRelease = 5, .environment = {}, .schedulerIdle = true}); }

  static std::string SubmitCommand() {
    return sharedInstallation->ClinicCommand("Submit_Claim_Kundkorg", {{"kundkorgnr", "4001"}, {"prislistetyp", "2"}});
  }
  static std::string Submit() { return sharedInstallation->Send(SubmitCommand()); }
  static std::string Fetch(const std::string& requestId) {
    return sharedInstallation->Send(sharedInstallation->ClinicCommand(
        "Timer_FetchAllMessages", {{"requestid", requestId}, {"user_id", "19121212-1212"}}));
  }
  static testing::AgencySimulator& Simulator() { return sharedInstallation->Simulator(); }
  // The claims FK got, by request-id.
  static std::vector<std::string> Claims() {
    std::vector<std::string> ids;
    for (const testing::SimulatorRequest& request : Simulator().Received()) {
      if (request.operation == "FK.TV.SubmitClaim.v4") ids.push_back(request.requestId);
    }
    return ids;
  }
  // The basket with its journal row.
  static Row Basket() {
    return sharedInstallation->Row(
        "SELECT M.FKLOPNR, M.SKICKATDATUM IS NOT NULL AS SENT, M.FKGODKAND, M.STATUS, M.CLAIMAMOUNT, F.REQUESTID "
        "FROM M_KUNDKORG M LEFT JOIN FK F ON F.FKLOPNR = M.FKLOPNR WHERE M.KUNDKORGNR = 4001");
  }
  // The basket's lines with their send marks.
  static std::vector<Row> Lines() {
    return sharedInstallation->Rows(
        "SELECT HANDELSENR, SKICKADTILLFK, ITEMID FROM M_HANDELSE WHERE KUNDKORGNR = 4001 ORDER BY 1");
  }
  // The refusal of a basket sent as the claim of `basket` (FKLOPNR, REQUESTID).
  static std::string AlreadySent(const Row& basket, const std::string& state) {
    return "ERROR: Kundkorgen med nummer 4001 är redan skickad till FK [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2} "
           "\\(journalrad " +
           basket.at("fklopnr") + ", begäran " + basket.at("requestid") + "\\) och " + state +
           "\\. Den skickas inte igen\\.";
  }
};

// The README's demo: approved and paid, basket 4001 is not claimed again;
// FK's error message 002 lets it go once more.
TEST_F(ClaimSentOnceTest, ASentBasketIsRefusedUntilFksErrorMessage002LetsItGoAgain) {
  ASSERT_EQ(Submit(), "OK:");
  const Row sent = Basket();
  ASSERT_EQ(Claims(), std::vector<std::string>{sent.at("requestid")});
  const std::vector<Row> lines = Lines();
  const std::string journalRows = sharedInstallation->Value("SELECT COUNT(*) FROM FK");

  // Before FK answered, and after it approved the claim.
  EXPECT_THAT(Submit(), MatchesRegex(AlreadySent(sent, "väntar på FK:s svar")));
  Fetch(sent.at("requestid"));
  ASSERT_EQ(Basket().at("status"), "A");
  EXPECT_THAT(Submit(), MatchesRegex(AlreadySent(sent, "FK har svarat")));
  EXPECT_THAT(Claims(), SizeIs(1));
  EXPECT_EQ(sharedInstallation->Value("SELECT COUNT(*) FROM FK"), journalRows) << "a refusal before the request";
  EXPECT_EQ(Basket().at("fklopnr"), sent.at("fklopnr"));

  // FK rejects the claim with 002: the basket may be sent again, and is,
  // under a journal row and request of its own.
  Simulator().Enqueue(kClinic, "<ErrorMessage request-id=\"" + sent.at("requestid") +
                                   "\"><error><error-code>002</error-code><error-text>Skicka om</error-text>"
                                   "</error><error><error-code>7</error-code><error-text>T2</error-text></error>"
                                   "</ErrorMessage>");
  Fetch(sent.at("requestid"));
  ASSERT_EQ(Basket().at("sent"), "0");
  EXPECT_EQ(Submit(), "OK:");
  const Row again = Basket();
  EXPECT_EQ(again.at("sent"), "1");
  EXPECT_NE(again.at("fklopnr"), sent.at("fklopnr"));
  EXPECT_EQ(Claims(), (std::vector<std::string>{sent.at("requestid"), again.at("requestid")}));
  EXPECT_EQ(Lines(), lines) << "the same lines under the same item-ids";
}

// Killed after FK's receipt, before the journal's commit: the basket was
// marked as sent under the request before it went, so the next submission is
// refused, FK holds one claim, and its answer is applied once it is fetched.
TEST_F(ClaimSentOnceTest, AKillBetweenFksReceiptAndTheCommitLeavesOneClaimAndItsAnswerIsApplied) {
  sharedInstallation->Stop();
  sharedInstallation->Launch({{"VARDBRO_FAIL_POINT", "claim-received-before-commit"}});
  ASSERT_TRUE(testing::WaitUntil(
      [] {
        try {
          return sharedInstallation->Send("Get_Version").starts_with("OK:");
        } catch (const std::runtime_error&) {
          return false;  // not serving yet
        }
      },
      60s));
  EXPECT_THROW(Submit(), std::runtime_error) << "the program answered although it died";
  ASSERT_EQ(sharedInstallation->Process().WaitForExit(60s), 128 + SIGKILL) << sharedInstallation->Process().Stderr();
  sharedInstallation->Start();

  const Row sent = Basket();
  ASSERT_THAT(Claims(), SizeIs(1));
  EXPECT_EQ(sent.at("requestid"), Claims().front());
  EXPECT_EQ(sent.at("sent"), "1");
  EXPECT_EQ(sharedInstallation->Value("SELECT COUNT(*) FROM M_HANDELSE WHERE KUNDKORGNR = 4001 AND SKICKADTILLFK = 'T' "
                                      "AND ITEMID BETWEEN 1 AND 4"),
            "4");
  EXPECT_EQ(sharedInstallation->Row("SELECT KLINIKNR, QUICKREQUESTCOUNT FROM FK WHERE FKLOPNR = " + sent.at("fklopnr")),
            (Row{{"kliniknr", "1"}, {"quickrequestcount", "0"}}))
      << "followed up by the quick fetch";

  EXPECT_THAT(Submit(), MatchesRegex(AlreadySent(sent, "väntar på FK:s svar")));
  EXPECT_THAT(Claims(), SizeIs(1));

  EXPECT_EQ(Fetch(sent.at("requestid")), "OK:2," + sent.at("requestid"));
  const Row answered = Basket();
  EXPECT_EQ(answered.at("status"), "A");
  EXPECT_EQ(answered.at("fkgodkand"), "T");
  EXPECT_EQ(answered.at("claimamount"), "11100");
  EXPECT_EQ(sharedInstallation->Value("SELECT COUNT(*) FROM M_HANDELSE WHERE KUNDKORGNR = 4001 AND STATUS = 'A'"), "4");
  EXPECT_EQ(sharedInstallation->Value("SELECT QUICKREQUESTCOUNT FROM FK WHERE FKLOPNR = " + sent.at("fklopnr")),
            "2007");
}

// FK refuses the claim before accepting it: the basket and its lines are as
// they were before the command (a validation's journal row, a rejection's
// "F", a line's earlier mark), and the corrected basket goes.
TEST_F(ClaimSentOnceTest, FksRefusalPutsTheBasketBackAsItWasAndItCanBeSentAgain) {
  sharedInstallation->Execute(
      "INSERT INTO FK (FKLOPNR, REQUESTID, FKMESSAGE, TID) VALUES (77, 'ER2026-11-02 10:00:00', 'OK:', "
      "'2026-11-02 10:00');"
      "UPDATE M_KUNDKORG SET FKLOPNR = 77, FKGODKAND = 'F' WHERE KUNDKORGNR = 4001;"
      "UPDATE M_HANDELSE SET SKICKADTILLFK = 'F', ITEMID = -1 WHERE KUNDKORGNR = 4001 AND TERAPINR = 9002");
  const Row before = Basket();
  const std::vector<Row> lines = Lines();

  Simulator().Fault("FK.TV.SubmitClaim.v4", "1234", "Felaktigt personnummer");
  const std::string refused = Submit();
  EXPECT_THAT(refused, StartsWith("ERROR: Det gick inte att skicka ersättningskravet till FK!\r\rERROR: Feltext: "
                                  "Felaktigt personnummer\rFeldetaljer: "));
  EXPECT_THAT(refused, ::testing::Not(HasSubstr("står som skickad")));
  EXPECT_EQ(Basket(), before);
  EXPECT_EQ(Lines(), lines);
  EXPECT_THAT(sharedInstallation->Value("SELECT MESSAGESTATUS FROM FK WHERE REQUESTID = '" + Claims().at(0) + "'"),
              StartsWith("ERemotableExceptionerror raised, with message: "));

  EXPECT_EQ(Submit(), "OK:");
  EXPECT_THAT(Claims(), SizeIs(2));
  EXPECT_EQ(Basket().at("requestid"), Claims().at(1));
}

// FK's receipt does not come in time: FK may have the claim, so the basket
// stays sent under the request, the reply says so, a second submission is
// refused, and FK's answer (queued once it handled the claim) is applied.
TEST_F(ClaimSentOnceTest, AClaimWhoseReceiptCameTooLateStaysSentUntilFksAnswerIsApplied) {
  testing::InProcessAgency agency(*sharedInstallation, 5,
                                  [](TransportSettings& settings) { settings.responseTimeout = 1s; });
  Simulator().Delay("FK.TV.SubmitClaim.v4", 3.0);
  CommandRequest request{"/" + SubmitCommand(), agency.Harness().context};
  const std::string reply = SubmitClaimKundkorg(agency.Services(), request).WireText();
  // FK handles the claim after all and queues its answer.
  ASSERT_TRUE(testing::WaitUntil([] { return Simulator().QueueSize(kClinic) == 1; }, 30s));

  ASSERT_THAT(Claims(), SizeIs(1));
  const Row sent = Basket();
  EXPECT_EQ(sent.at("requestid"), Claims().front());
  EXPECT_EQ(sent.at("sent"), "1");
  EXPECT_THAT(reply, StartsWith("ERROR: Det gick inte att skicka ersättningskravet till FK!\r\rERROR: Timeout "));
  EXPECT_THAT(reply, ::testing::EndsWith("\r\rDet är okänt om FK tog emot ersättningskravet. Kundkorgen med nummer "
                                         "4001 står som skickad (journalrad " +
                                         sent.at("fklopnr") + ", begäran " + sent.at("requestid") +
                                         ") tills FK:s svar kommer; skicka den inte igen."));
  EXPECT_THAT(Submit(), MatchesRegex(AlreadySent(sent, "väntar på FK:s svar")));

  Fetch(sent.at("requestid"));
  EXPECT_EQ(Basket().at("status"), "A");
  EXPECT_THAT(Claims(), SizeIs(1));
}

// A reversal goes once too: FK's refusal takes the basket's reversal mark
// back and the reversal can go again; a receipt that comes too late leaves
// the basket reversed under the request, and a second reversal is refused.
TEST_F(ClaimSentOnceTest, AReversalFkRefusedGoesAgainAndOneWhoseReceiptCameTooLateDoesNot) {
  ASSERT_EQ(Submit(), "OK:");
  Fetch(Basket().at("requestid"));
  const std::string claimId = sharedInstallation->Value("SELECT CLAIMID FROM M_KUNDKORG WHERE KUNDKORGNR = 4001");
  ASSERT_FALSE(claimId.empty());
  const std::string reverse =
      sharedInstallation->ClinicCommand("Reverse_Claim", {{"kundkorgnr", "4001"}, {"claim_id", claimId}});
  const auto reversals = [] {
    std::vector<std::string> ids;
    for (const testing::SimulatorRequest& request : Simulator().Received()) {
      if (request.operation == "FK.TV.ReverseClaim.v2") ids.push_back(request.requestId);
    }
    return ids;
  };
  const auto reversal = [] {
    return sharedInstallation->Row(
        "SELECT REV_FKLOPNR, REV_CLAIM_SKICKADDATUM IS NOT NULL AS SENT FROM M_KUNDKORG WHERE KUNDKORGNR = 4001");
  };

  Simulator().Fault("FK.TV.ReverseClaim.v2", "1234", "Kravet kan inte makuleras nu");
  EXPECT_THAT(sharedInstallation->Send(reverse),
              StartsWith("ERROR: Det gick inte att skicka in reverse claim till FK!\r\rERROR: Feltext: "));
  EXPECT_EQ(reversal(), (Row{{"rev_fklopnr", ""}, {"sent", "0"}}));

  testing::InProcessAgency agency(*sharedInstallation, 5,
                                  [](TransportSettings& settings) { settings.responseTimeout = 1s; });
  Simulator().Delay("FK.TV.ReverseClaim.v2", 3.0);
  CommandRequest request{"/" + reverse, agency.Harness().context};
  const std::string late = ReverseClaim(agency.Services(), request).WireText();
  ASSERT_TRUE(testing::WaitUntil([&] { return reversals().size() == 2; }, 30s));
  const Row marked = reversal();
  EXPECT_EQ(marked.at("sent"), "1");
  EXPECT_EQ(sharedInstallation->Value("SELECT REQUESTID FROM FK WHERE FKLOPNR = " + marked.at("rev_fklopnr")),
            reversals().at(1));
  EXPECT_THAT(late, ::testing::EndsWith("\r\rDet är okänt om FK tog emot makuleringen. Kundkorgen med nummer 4001 "
                                        "står som makulerad (journalrad " +
                                        marked.at("rev_fklopnr") + ", begäran " + reversals().at(1) +
                                        ") tills FK:s svar kommer; skicka den inte igen."));
  EXPECT_EQ(sharedInstallation->Send(reverse), "ERROR: Kundkorgen med nummer 4001 är redan makulerad hos FK!");
  EXPECT_THAT(reversals(), SizeIs(2));
}

}  // namespace
}  // namespace vardbro
