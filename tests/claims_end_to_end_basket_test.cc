// The basket commands end to end: the real vardbro sent "Submit_Claim_Kundkorg"
// and "Validate_Claim_Done_Treatment" over HTTP for the demo clinic's basket
// 4001 (Sven: an examination, a filling on 16, a crown on 26, a jaw
// treatment and a struck-out line), against the agency simulator and the
// practice database.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <pugixml.hpp>
#include <thread>

#include "support/installation.h"
#include "support/received_element.h"

namespace vardbro {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;
using Row = std::map<std::string, std::string>;

using ReceivedClaim = testing::ReceivedElement;

// Runs the basket commands through the shared installation and reads back what they left: the
// basket row, its treatment lines and the FK journal. Command targets basket 4001 unless a test
// names another basket.
class BasketEndToEndTest : public testing::InstallationSuite {
 protected:
  std::string Command(const std::string& name, const std::string& basket = "4001") const {
    return sharedInstallation->ClinicCommand(name, {{"kundkorgnr", basket}, {"prislistetyp", "2"}});
  }
  static std::string Send(const std::string& command) { return sharedInstallation->Send(command); }
  static testing::AgencySimulator& Simulator() { return sharedInstallation->Simulator(); }
  static std::vector<Row> Lines() {
    return sharedInstallation->Rows(
        "SELECT TERAPINR, SKICKADTILLFK, ITEMID FROM M_HANDELSE WHERE KUNDKORGNR = 4001 ORDER BY TERAPINR");
  }
  static Row Basket() {
    return sharedInstallation->Row(
        "SELECT FKLOPNR, SKICKATDATUM, FKGODKAND, VALIDATECLAIMAMOUNT FROM M_KUNDKORG WHERE KUNDKORGNR = 4001");
  }
  // Every journal row in FKLOPNR order, so a test that has just reset sees the row its command
  // wrote at index 0.
  static std::vector<Row> Journal() {
    return sharedInstallation->Rows(
        "SELECT FKLOPNR, REQUESTID, FKMESSAGE, MESSAGESTATUS, PATIENTNR, TERAPIER, KLINIKNR, QUICKREQUESTCOUNT "
        "FROM FK ORDER BY FKLOPNR");
  }
};

TEST_F(BasketEndToEndTest, ASubmittedBasketGoesToFkAndIsJournaledAndMarkedSent) {
  // The same submission is checked over plain and encrypted transport; Reset at the top of each
  // pass means the second pass again sees exactly one request and one journal row.
  for (const bool encrypted : {false, true}) {
    SCOPED_TRACE(encrypted ? "encrypted" : "plain");
    sharedInstallation->Reset();
    const std::string command = Command("Submit_Claim_Kundkorg");
    EXPECT_EQ(encrypted ? sharedInstallation->SendEncrypted(command) : Send(command), "OK:");

    const auto received = Simulator().Received();
    ASSERT_THAT(received, SizeIs(1));
    EXPECT_EQ(received[0].operation, "FK.TV.SubmitClaim.v4");
    const ReceivedClaim claim(received[0]);
    EXPECT_EQ(claim.Attribute("organization-number"), "5566778899");
    EXPECT_EQ(claim.Attribute("user-id"), "191212121212");  // the head of clinic, dashes removed
    EXPECT_EQ(claim.Text("clinic-id"), "123456");
    EXPECT_EQ(claim.Text("dentist-id"), "191303131313");
    EXPECT_EQ(claim.Text("external-id"), "10014001");
    EXPECT_EQ(claim.Text("social-security-number"), "195001011236");
    EXPECT_EQ(claim.Text("date"), "2026-11-02");  // the last element's
    // The struck-out line is not claimed; the jaw treatment has no tooth in
    // the period query, so FK gets "NA".
    EXPECT_THAT(claim.Treatments(),
                ElementsAre("1 NA/NA 101 1050", "2 16/16 301 650", "3 26/26 801 8200", "4 NA/NA 701 1200"));

    const std::vector<Row> journal = Journal();
    ASSERT_THAT(journal, SizeIs(1));
    // The journal row carries the request id FK actually received, which is what ties a later
    // answer back to this row.
    EXPECT_EQ(journal[0].at("requestid"), received[0].requestId);
    EXPECT_EQ(journal[0].at("fkmessage"), "OK:");
    EXPECT_EQ(journal[0].at("messagestatus"), "");  // the answer arrived
    EXPECT_EQ(journal[0].at("patientnr"), "1001");
    EXPECT_EQ(journal[0].at("terapier"), "101,301,801,701");
    EXPECT_EQ(journal[0].at("kliniknr"), "1");  // followed up by the quick fetch
    EXPECT_EQ(journal[0].at("quickrequestcount"), "0");

    const Row basket = Basket();
    // The basket points at its journal row and has a send date. FKGODKAND stays empty because no
    // answer has been fetched yet.
    EXPECT_EQ(basket.at("fklopnr"), journal[0].at("fklopnr"));
    EXPECT_FALSE(basket.at("skickatdatum").empty());
    EXPECT_EQ(basket.at("fkgodkand"), "");
    EXPECT_EQ(Lines(), (std::vector<Row>{{{"terapinr", "9001"}, {"skickadtillfk", "T"}, {"itemid", "1"}},
                                         {{"terapinr", "9002"}, {"skickadtillfk", "T"}, {"itemid", "2"}},
                                         {{"terapinr", "9003"}, {"skickadtillfk", "T"}, {"itemid", "3"}},
                                         {{"terapinr", "9004"}, {"skickadtillfk", "T"}, {"itemid", "4"}},
                                         {{"terapinr", "9005"}, {"skickadtillfk", ""}, {"itemid", ""}}}));
  }
}

// Each case must be refused before anything reaches the simulator and must leave no line marked.
// Only the missing-diagnosis case writes a journal row, because that refusal comes while the claim
// is being built.
TEST_F(BasketEndToEndTest, ABasketThatCannotGoIsRefusedAndLeavesNoLineMarkedSent) {
  struct Case {
    std::string name;
    std::string setUp;
    std::string basket;
    std::string reply;
    // True when the refusal text is stored as FKMESSAGE in a journal row.
    bool journaled;  // a journal row carries the refusal
  } cases[] = {
      {"no such basket", "", "4999", "ERROR: Kundkorgen med nummer 4999 kunde inte hittas!", false},
      {"inactive clinic", "UPDATE TRKLINIK SET AKTIV = 'F'", "4001",
       "ERROR: Klinik  har inget organisationsnummer!\rÄrendet skickas inte till FK!", false},
      {"no head of clinic", "UPDATE TRKLINIK SET VARDGIVARENR = NULL", "4001",
       "ERROR: Klinik Folktandvården Solgläntan har ingen klinikchef!\rÄrendet skickas inte till FK!", false},
      {"no certificate for the clinic's organisation", "UPDATE TRKLINIK SET ORGNR = '556000-0000'", "4001",
       "ERROR: Hittade inte certifikatet till organisationen: 5560000000!", false},
      // The crown (third line) lost its diagnosis: the lines before it must
      // not stay marked as sent in a claim that never went.
      {"agency code without diagnosis", "UPDATE TERAPI SET DIAGNOS = NULL WHERE UNIKNR = 9003", "4001",
       "ERROR: Terapikoden 801 måste ha en diagnoskod vald för att skickas till Försäkringskassan", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sharedInstallation->Reset();
    // The setup runs after Reset, so each case changes only one thing from the shared baseline.
    if (!c.setUp.empty()) sharedInstallation->Execute(c.setUp);
    EXPECT_EQ(Send(Command("Submit_Claim_Kundkorg", c.basket)), c.reply);
    EXPECT_THAT(Simulator().Received(), IsEmpty());
    // The count covers every line in M_HANDELSE, not only basket 4001's, so no line anywhere may
    // keep a send mark.
    EXPECT_EQ(sharedInstallation->Value("SELECT COUNT(*) FROM M_HANDELSE WHERE SKICKADTILLFK IS NOT NULL"), "0");
    EXPECT_EQ(Basket().at("fklopnr"), "");
    const std::vector<Row> journal = Journal();
    if (c.journaled) {
      ASSERT_THAT(journal, SizeIs(1));
      EXPECT_EQ(journal[0].at("fkmessage"), c.reply);
      // The row has a 36-character request id, unlike the "ER" and time form used when a command
      // fails before any request exists.
      EXPECT_EQ(journal[0].at("requestid").size(), 36u);
    } else {
      EXPECT_THAT(journal, IsEmpty());
    }
  }
}

// FK answers the claim with a fault. The reply carries FK's error text, the journal row is tied to
// the request that was received, the basket keeps no FKLOPNR and no line stays marked.
TEST_F(BasketEndToEndTest, AFaultFromFkIsAnsweredAndJournaledAndTheBasketStaysUnsent) {
  Simulator().Fault("FK.TV.SubmitClaim.v4", "1234", "Felaktigt personnummer");
  const std::string reply = Send(Command("Submit_Claim_Kundkorg"));
  EXPECT_THAT(reply, StartsWith("ERROR: Det gick inte att skicka ersättningskravet till FK!\r\rERROR: Feltext: "
                                "Felaktigt personnummer\rFeldetaljer: "));
  const std::vector<Row> journal = Journal();
  ASSERT_THAT(journal, SizeIs(1));
  EXPECT_EQ(journal[0].at("requestid"), Simulator().Received().at(0).requestId);
  EXPECT_THAT(journal[0].at("messagestatus"), StartsWith("ERemotableExceptionerror raised, with message: "));
  EXPECT_EQ(Basket().at("fklopnr"), "");
  EXPECT_EQ(sharedInstallation->Value("SELECT COUNT(*) FROM M_HANDELSE WHERE SKICKADTILLFK IS NOT NULL"), "0");
  // The general error log written since the last reset must name the procedure and the fault.
  EXPECT_THAT(sharedInstallation->LogSinceReset("GeneralError_"),
              HasSubstr("Error in Proc_Submit_Claim_Kundkorg_ver3: ERemotableExceptionerror raised"));
}

// A failure before any request was made is journaled under "ER" and the
// time, so the journal still shows what went wrong.
TEST_F(BasketEndToEndTest, AFailureBeforeARequestExistsIsJournaledUnderErAndTheTime) {
  // The basket number "fyra" is not numeric, so the command fails before any request is built and
  // nothing reaches the simulator.
  const std::string reply = Send(Command("Submit_Claim_Kundkorg", "fyra"));
  EXPECT_THAT(reply, StartsWith("ERROR: Det gick inte att skicka ersättningskravet till FK!\r\rERROR: "));
  EXPECT_THAT(reply, ::testing::EndsWith(", OK:"));
  const std::vector<Row> journal = Journal();
  ASSERT_THAT(journal, SizeIs(1));
  EXPECT_THAT(journal[0].at("requestid"), ::testing::MatchesRegex("ER[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}"));
  EXPECT_THAT(journal[0].at("messagestatus"), HasSubstr("error raised, with message: "));
  EXPECT_THAT(Simulator().Received(), IsEmpty());
}

TEST_F(BasketEndToEndTest, AValidationStoresFksAmountOrTheItemsItRefused) {
  // FK's own rules: every line accepted, the amount their sum.
  EXPECT_EQ(Send(Command("Validate_Claim_Done_Treatment")), "OK:");
  Row basket = Basket();
  // The four claimed lines cost 1050 + 650 + 8200 + 1200, which gives 11100, the amount stored
  // from FK's answer.
  EXPECT_EQ(basket.at("validateclaimamount"), "11100");
  EXPECT_EQ(basket.at("skickatdatum"), "");  // a validation sends no claim
  std::vector<Row> journal = Journal();
  ASSERT_THAT(journal, SizeIs(1));
  EXPECT_EQ(basket.at("fklopnr"), journal[0].at("fklopnr"));
  EXPECT_EQ(journal[0].at("fkmessage"), "OK:");
  EXPECT_EQ(journal[0].at("kliniknr"), "");  // not followed up by the quick fetch
  EXPECT_EQ(Simulator().Received().at(0).operation, "FK.TV.ValidateClaim.v4");

  // One item denied, one under the patient's subscription: the reply lists
  // them in item order and the amount is 0.
  sharedInstallation->Reset();
  // Items 1 to 3 get status N, S and D, with a comment on the denied item 3, while FK's own claim
  // amount is 650.
  Simulator().Answer("FK.TV.ValidateClaim.v4",
                     R"(<FK.TV.ValidateClaimResponse.v4 request-id="{request-id}">)"
                     R"(<pre-assessment-flag>false</pre-assessment-flag><claim-status>D</claim-status>)"
                     R"(<claim-amount>650</claim-amount>)"
                     R"(<item-result item-id="1"><status>N</status></item-result>)"
                     R"(<item-result item-id="2"><status>S</status></item-result>)"
                     R"(<item-result item-id="3"><status>D</status><reimbursement-comment>Krona ersätts inte)"
                     R"(</reimbursement-comment></item-result></FK.TV.ValidateClaimResponse.v4>)");
  // The subscription sentence comes from item 2's "S"; "3 Krona ersätts inte" is item 3's number
  // and FK's comment; item 1's "N" adds nothing. The stored amount is 0, not FK's 650.
  const std::string refused =
      "ERROR:  Patienten har abonnemang för minst en av diagnoserna och kan därför inte skickas till "
      "Försäkringskassan.\r3 Krona ersätts inte\r";
  EXPECT_EQ(Send(Command("Validate_Claim_Done_Treatment")), refused);
  EXPECT_EQ(Basket().at("validateclaimamount"), "0");
  journal = Journal();
  // After the reset there is one journal row again, and the refusal text is stored as its
  // FKMESSAGE.
  ASSERT_THAT(journal, SizeIs(1));
  EXPECT_EQ(journal[0].at("fkmessage"), refused);
}

TEST_F(BasketEndToEndTest, ABasketWithoutAgencyCodesSendsNothingAndJournalsItsOk) {
  // With no agency code on any price, neither command has anything to send, yet each still
  // journals "OK:" and marks the four claimable lines "F"; the struck-out line stays unmarked.
  sharedInstallation->Execute("UPDATE TERAPIPRIS SET FK_KOD = NULL");
  for (const char* name : {"Submit_Claim_Kundkorg", "Validate_Claim_Done_Treatment"}) {
    SCOPED_TRACE(name);
    // The journal and the line marks are cleared between the two commands without Reset, so FK_KOD
    // stays NULL for the second command.
    sharedInstallation->Execute("DELETE FROM FK; UPDATE M_HANDELSE SET SKICKADTILLFK = NULL, ITEMID = NULL");
    EXPECT_EQ(Send(Command(name)), "OK:");
    EXPECT_THAT(Simulator().Received(), IsEmpty());
    const std::vector<Row> journal = Journal();
    ASSERT_THAT(journal, SizeIs(1));
    EXPECT_EQ(journal[0].at("fkmessage"), "OK:");
    EXPECT_EQ(Basket().at("fklopnr"), "");
    // Every line is marked as not sent.
    EXPECT_EQ(
        sharedInstallation->Value("SELECT COUNT(*) FROM M_HANDELSE WHERE KUNDKORGNR = 4001 AND SKICKADTILLFK = 'F'"),
        "4");
  }
}

// FK's answer to the claim, fetched by the fetch command, gives the basket
// its claim id; the cash desk then withdraws the claim.
TEST_F(BasketEndToEndTest, AClaimedBasketIsReversedOnceAndFksAnswerIsWrittenBack) {
  // The claim is submitted and its answer fetched, so the basket gets the CLAIMID that a reversal
  // must name.
  ASSERT_EQ(Send(Command("Submit_Claim_Kundkorg")), "OK:");
  const auto fetch = [](const std::string& requestId) {
    return Send(sharedInstallation->ClinicCommand("Timer_FetchAllMessages",
                                                  {{"requestid", requestId}, {"user_id", "19121212-1212"}}));
  };
  fetch(Simulator().Received().at(0).requestId);
  const std::string claimId = sharedInstallation->Value("SELECT CLAIMID FROM M_KUNDKORG WHERE KUNDKORGNR = 4001");
  ASSERT_FALSE(claimId.empty());
  const auto reverse = [](const std::string& basket, const std::string& claim) {
    return Send(sharedInstallation->ClinicCommand("Reverse_Claim", {{"kundkorgnr", basket}, {"claim_id", claim}}));
  };

  // An unknown basket, basket 4002 with no claim, and basket 4001 with the wrong claim id: each
  // must be refused by its reply alone.
  struct Refusal {
    std::string basket;
    std::string claim;
    std::string reply;
  } refusals[] = {
      {"4999", claimId, "ERROR: Kundkorgen med nummer 4999 kunde inte hittas!"},
      {"4002", "", "ERROR: Kundkorgen med nummer 4002 har inget ersättningskrav hos FK att makulera!"},
      {"4001", "123", "ERROR: Kundkorgen med nummer 4001 har ersättningskrav " + claimId + " hos FK, inte 123!"},
  };
  for (const Refusal& refusal : refusals) {
    EXPECT_THAT(reverse(refusal.basket, refusal.claim), StartsWith(refusal.reply));
  }
  // Counted after the claim and its fetch, so the check below proves the three refusals sent
  // nothing and the valid reversal sent exactly one request.
  const size_t before = Simulator().Received().size();

  EXPECT_EQ(reverse("4001", claimId), "OK:");
  const auto received = Simulator().Received();
  ASSERT_EQ(received.size(), before + 1) << "the refusals sent nothing";
  EXPECT_EQ(received.back().operation, "FK.TV.ReverseClaim.v2");
  EXPECT_EQ(ReceivedClaim(received.back()).Text("claim-id"), claimId);
  const Row reversal = sharedInstallation->Row(
      "SELECT REV_FKLOPNR, REV_CLAIM_SKICKADDATUM IS NOT NULL AS SENT FROM M_KUNDKORG WHERE KUNDKORGNR = 4001");
  EXPECT_EQ(reversal.at("sent"), "1");
  // The reversal has its own journal row, whose MESSAGESTATUS names the reversal's request id and
  // the organisation number.
  EXPECT_EQ(sharedInstallation->Value("SELECT MESSAGESTATUS FROM FK WHERE FKLOPNR = " + reversal.at("rev_fklopnr")),
            "Reverse Claim " + received.back().requestId + " 5566778899");

  // The basket's reversal mark refuses a second reversal before any request goes; the count stays
  // at before + 1.
  EXPECT_EQ(reverse("4001", claimId), "ERROR: Kundkorgen med nummer 4001 är redan makulerad hos FK!");
  EXPECT_EQ(Simulator().Received().size(), before + 1);

  // FK's decision on the reversal.
  fetch(received.back().requestId);
  const Row decided = sharedInstallation->Row(
      "SELECT REV_CLAIM_STATUS, REV_CLAIM_CORR_CASE_ID, REV_CLAIM_SVARDATUM IS NOT NULL AS ANSWERED FROM M_KUNDKORG "
      "WHERE KUNDKORGNR = 4001");
  EXPECT_EQ(decided.at("rev_claim_status"), "A");
  EXPECT_FALSE(decided.at("rev_claim_corr_case_id").empty());
  EXPECT_EQ(decided.at("answered"), "1");
  EXPECT_EQ(sharedInstallation->Row("SELECT FKMESSAGE, QUICKREQUESTCOUNT FROM FK WHERE FKLOPNR = " +
                                    reversal.at("rev_fklopnr")),
            (Row{{"fkmessage", "OK:"}, {"quickrequestcount", "2006"}}));
}

// ClaimWithAttachment submits basket 4001 and fetches FK's answer to get the claim id. It then
// stores an attachment for patient 1001 with LOPNR 1, whose TRANSAKTIONSID is that claim id, and
// three files numbered 1 to 3. SendAttachment commands then name the attachment by patient number
// and LOPNR.
class AttachmentEndToEndTest : public BasketEndToEndTest {
 protected:
  // The claimed basket's attachment of three files, as the clinic application
  // stores it.
  static std::string ClaimWithAttachment() {
    // EXPECT_EQ works inside this static helper: a failure is recorded against whichever test is
    // running.
    EXPECT_EQ(sharedInstallation->Send(sharedInstallation->ClinicCommand(
                  "Submit_Claim_Kundkorg", {{"kundkorgnr", "4001"}, {"prislistetyp", "2"}})),
              "OK:");
    sharedInstallation->Send(sharedInstallation->ClinicCommand(
        "Timer_FetchAllMessages",
        {{"requestid", sharedInstallation->Simulator().Received().at(0).requestId}, {"user_id", "19121212-1212"}}));
    const std::string claimId = sharedInstallation->Value("SELECT CLAIMID FROM M_KUNDKORG WHERE KUNDKORGNR = 4001");
    sharedInstallation->Execute(
        "INSERT INTO FK_ATTACHMENTS (PATIENTNR, LOPNR, TRANSAKTIONSID) VALUES (1001, 1, '" + claimId +
        "');"
        "INSERT INTO FK_ATTACHMENTITEMS (ATTLOPNR, LOPNR, FILNAMN, FILDATA) VALUES "
        "(1, 1, 'rontgen.bild.jpg', decode('ffd8ffe0', 'hex')), (1, 2, 'foto.png', decode('89504e47', 'hex')), "
        "(1, 3, 'remiss', decode('25504446', 'hex'))");
    return claimId;
  }

  static std::vector<Row> Files() {
    return sharedInstallation->Rows("SELECT LOPNR, E_STATUS, FELKOD FROM FK_ATTACHMENTITEMS ORDER BY LOPNR");
  }
};

// The trailing 1 lets the fault hit only the first SendAttachment call, as the "OK:" sends that
// follow show.
TEST_F(AttachmentEndToEndTest, AnAttachmentsFilesGoOnceEachUnderOneRequestIdAndFksReceiptMarksThem) {
  const std::string claimId = ClaimWithAttachment();
  const std::string command =
      sharedInstallation->ClinicCommand("SendAttachment", {{"patientnr", "1001"}, {"lopnr", "1"}});
  const size_t before = Simulator().Received().size();

  // FK refuses the first file: nothing more goes, the reply says why.
  Simulator().Fault("FK.TV.SendAttachment.v2", "A17", "Filen kan inte läsas", 1);
  // FK's code "A17" is stored and reported as 666, whereas the numeric code 17 in the next test is
  // kept as it is.
  EXPECT_EQ(Send(command),
            "ERROR: Den bifogade filen markerad med \"E\" är felaktig! Se fel nedan.\r\rFelkod: "
            "666\rFelmeddelande: Filen kan inte läsas; ");
  EXPECT_THAT(Files(), ElementsAre(Row{{"lopnr", "1"}, {"e_status", "E"}, {"felkod", "666"}},
                                   Row{{"lopnr", "2"}, {"e_status", ""}, {"felkod", ""}},
                                   Row{{"lopnr", "3"}, {"e_status", ""}, {"felkod", ""}}));
  // The first send already gave the attachment its request id, and every later file request must
  // reuse it.
  const std::string requestId = sharedInstallation->Value("SELECT REQUESTID FROM FK_ATTACHMENTS");
  ASSERT_FALSE(requestId.empty());

  // Sent again: every file not sent, under the same request-id and journal row; then nothing more.
  EXPECT_EQ(Send(command), "OK:");
  EXPECT_EQ(Send(command), "OK:");
  const auto received = Simulator().Received();
  ASSERT_EQ(received.size(), before + 4);
  std::vector<std::string> sent;
  for (size_t i = before; i < received.size(); ++i) {
    EXPECT_EQ(received[i].requestId, requestId);
    const ReceivedClaim file(received[i]);
    sent.push_back(file.Text("filename") + " " + file.Text("end-flag") + " " + file.Text("transaction-id"));
  }
  // Sent file names carry today's local date, so the expected names are built at run time. The
  // name is split at its first dot: "rontgen.bild.jpg" becomes "123456_rontgen_<date>.bild.jpg",
  // and "remiss", which has no dot, becomes "123456_remiss_<date>".
  char today[16];
  const std::time_t now = std::time(nullptr);
  std::strftime(today, sizeof today, "%Y%m%d", std::localtime(&now));
  EXPECT_THAT(sent, ElementsAre("123456_rontgen_" + std::string(today) + ".bild.jpg false " + claimId,
                                "123456_rontgen_" + std::string(today) + ".bild.jpg false " + claimId,
                                "123456_foto_" + std::string(today) + ".png false " + claimId,
                                "123456_remiss_" + std::string(today) + " true " + claimId));
  // Every file row ends with E_STATUS "S".
  EXPECT_THAT(Files(), ::testing::Each(::testing::Contains(Row::value_type{"e_status", "S"})));
  // All four file requests share one journal row under the attachment's request id.
  EXPECT_EQ(sharedInstallation->Value("SELECT COUNT(*) FROM FK WHERE REQUESTID = '" + requestId + "'"), "1");
  // A file FK took changes only its status: the refusal before stays on
  // record, and the others never had an error code.
  EXPECT_THAT(
      sharedInstallation->Rows("SELECT LOPNR, FELKOD, FELMSG, FELKOD IS NULL AS NO_CODE FROM FK_ATTACHMENTITEMS "
                               "ORDER BY LOPNR"),
      ElementsAre(Row{{"lopnr", "1"}, {"felkod", "666"}, {"felmsg", "Filen kan inte läsas; "}, {"no_code", "0"}},
                  Row{{"lopnr", "2"}, {"felkod", ""}, {"felmsg", ""}, {"no_code", "1"}},
                  Row{{"lopnr", "3"}, {"felkod", ""}, {"felmsg", ""}, {"no_code", "1"}}));

  // FK's receipt of the whole attachment.
  Send(sharedInstallation->ClinicCommand("Timer_FetchAllMessages",
                                         {{"requestid", requestId}, {"user_id", "19121212-1212"}}));
  // Fetching FK's receipt gives the whole attachment status "G" and a response id.
  EXPECT_EQ(sharedInstallation->Row("SELECT E_STATUS, RESPONSEID <> '' AS ANSWERED FROM FK_ATTACHMENTS"),
            (Row{{"e_status", "G"}, {"answered", "1"}}));
}

// A file the clinic removed between two sends is not asked for, and the
// end flag goes with the last file there is.
TEST_F(AttachmentEndToEndTest, AFileRemovedBetweenTwoSendsIsNotSentAndTheLastOneLeftEndsTheAttachment) {
  ClaimWithAttachment();
  const std::string command =
      sharedInstallation->ClinicCommand("SendAttachment", {{"patientnr", "1001"}, {"lopnr", "1"}});
  // This time the fault code is numeric, "17", and it is stored unchanged as FELKOD.
  Simulator().Fault("FK.TV.SendAttachment.v2", "17", "Filen kan inte läsas", 1);
  EXPECT_THAT(Send(command), StartsWith("ERROR: Den bifogade filen markerad med \"E\" är felaktig! Se fel nedan.\r\r"
                                        "Felkod: 17\r"));
  EXPECT_EQ(sharedInstallation->Value("SELECT FELKOD FROM FK_ATTACHMENTITEMS WHERE LOPNR = 1"), "17");
  // File 3 is removed after the failed send, so the resend must end the attachment with file 2.
  sharedInstallation->Execute("DELETE FROM FK_ATTACHMENTITEMS WHERE LOPNR = 3");
  const size_t before = Simulator().Received().size();

  EXPECT_EQ(Send(command), "OK:");
  std::vector<std::string> sent;
  const auto received = Simulator().Received();
  for (size_t i = before; i < received.size(); ++i) {
    const ReceivedClaim file(received[i]);
    // The first 13 characters end inside the date, so the expected names do not depend on the day.
    sent.push_back(file.Text("filename").substr(0, 13) + " " + file.Text("end-flag"));
  }
  EXPECT_THAT(sent, ElementsAre("123456_rontge false", "123456_foto_2 true"));
}

// Two commands for one attachment at once take turns: each file goes once.
TEST_F(AttachmentEndToEndTest, TwoCommandsForOneAttachmentSendEachFileOnce) {
  ClaimWithAttachment();
  const size_t before = Simulator().Received().size();
  // Slowing each attachment request keeps one command's sends in flight while the other starts, so
  // the two commands overlap.
  Simulator().Delay("FK.TV.SendAttachment.v2", 0.3, 0);
  const std::string command =
      sharedInstallation->ClinicCommand("SendAttachment", {{"patientnr", "1001"}, {"lopnr", "1"}});
  std::string first;
  // The first command runs on another thread while the second runs here; join comes before reading
  // `first`.
  std::thread other([&] { first = Send(command); });
  const std::string second = Send(command);
  other.join();

  EXPECT_EQ(first, "OK:");
  EXPECT_EQ(second, "OK:");
  // Three requests in all: each of the three files went once, although both commands answered
  // "OK:".
  EXPECT_EQ(Simulator().Received().size(), before + 3);
}

// Starts an installation of its own set to FK release 4.
class BasketEndToEndRelease4Test : public BasketEndToEndTest {
 protected:
  static void SetUpTestSuite() { StartInstallation({.fkRelease = 4, .environment = {}}); }
};

// Release 4 sends the v3 messages. Release 5, set while running, switches the next command to v4.
// Under release 3 submission is refused with a message, validation replies with an empty string,
// and neither sends anything, so the count stays at 3.
TEST_F(BasketEndToEndRelease4Test, ReleaseFourSendsTheV3MessagesAndAnotherReleaseNothing) {
  EXPECT_EQ(Send(Command("Submit_Claim_Kundkorg")), "OK:");
  EXPECT_EQ(Send(Command("Validate_Claim_Done_Treatment")), "OK:");
  const auto received = Simulator().Received();
  ASSERT_THAT(received, SizeIs(2));
  EXPECT_EQ(received[0].operation, "FK.TV.SubmitClaim.v3");
  EXPECT_EQ(received[1].operation, "FK.TV.ValidateClaim.v3");
  // v3 elements carry no referral.
  EXPECT_EQ(received[0].message.find("referral"), std::string::npos);

  // Switched to release 5 while running, the next command sends v4.
  sharedInstallation->SetFKRelease(5);
  EXPECT_EQ(Send(Command("Validate_Claim_Done_Treatment")), "OK:");
  EXPECT_EQ(Simulator().Received().at(2).operation, "FK.TV.ValidateClaim.v4");

  sharedInstallation->SetFKRelease(3);
  EXPECT_EQ(Send(Command("Submit_Claim_Kundkorg")), "ERROR: Proc_Submit_Claim_Kundkorg_Ver2b not implemented anymore!");
  EXPECT_EQ(Send(Command("Validate_Claim_Done_Treatment")), "");
  EXPECT_THAT(Simulator().Received(), SizeIs(3));
}

// A certificate about to run out: the operator is told once a day, and that
// validation's answer is not kept (it must be asked again).
TEST_F(BasketEndToEndRelease4Test, ACertificateAboutToEndIsTheValidationsReplyOnceADay) {
  // A window of 99999 days puts the certificate's end date inside it, so the first validation gets
  // the reminder in place of "OK:".
  sharedInstallation->WriteSetting("\\ShowCertifikatReminder", "DaysBefore", "99999");
  const std::string warned = Send(Command("Validate_Claim_Done_Treatment"));
  EXPECT_THAT(warned, StartsWith("OBS! Certifikatet som används vid kommunikationen mot FK går ut "));
  EXPECT_THAT(warned, HasSubstr("\r\rBeställ ett nytt snarast.\r\rDetta meddelande visas en gång om dagen tills ett "
                                "nytt certifikat väljs.\r\rDu måste signera terapikoderna/kontrollera "
                                "FK-uppgifterna igen."));
  // The request went and was journaled, but its amount was not stored. The second validation on
  // the same day gets no reminder and stores 11100.
  EXPECT_EQ(Basket().at("validateclaimamount"), "");
  ASSERT_THAT(Journal(), SizeIs(1));  // it was sent

  EXPECT_EQ(Send(Command("Validate_Claim_Done_Treatment")), "OK:");
  EXPECT_EQ(Basket().at("validateclaimamount"), "11100");
}

}  // namespace
}  // namespace vardbro
