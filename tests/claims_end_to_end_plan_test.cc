// "Validate_Claim" end to end: the real vardbro validates the demo clinic's
// treatment plan 6001 (Karin: an examination 8001 and a crown on 35 8002 on
// the first visit, a crown on 37 8003 on the second) over HTTP, against the
// agency simulator and the practice database.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "support/installation.h"

namespace vardbro {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using Row = std::map<std::string, std::string>;

// Each treatment of a received request as "item-id treatment price".
std::vector<std::string> Treatments(const testing::SimulatorRequest& request, std::string* date = nullptr) {
  pugi::xml_document document;
  document.load_string(request.message.c_str());
  const pugi::xml_node root = document.document_element();
  if (date != nullptr) *date = root.child("date").text().as_string();
  std::vector<std::string> treatments;
  for (pugi::xml_node t : root.children("treatment")) {
    treatments.push_back(std::string(t.attribute("item-id").as_string()) + " " +
                         t.child("treatment").text().as_string() + " " + t.child("price").text().as_string());
  }
  return treatments;
}

class PlanEndToEndTest : public testing::InstallationSuite {
 protected:
  void SetUp() override {
    InstallationSuite::SetUp();
    // The first visit within the clinic's price period of 2026.
    sharedInstallation->Execute(
        "UPDATE TPTILLFALLE SET DATUM = '2026-12-01' WHERE TERAPIPLANNR = 6001 AND TILLFALLENR = 1");
  }
  std::string Validate(const std::string& plan = "6001") const {
    return sharedInstallation->Send(sharedInstallation->ClinicCommand(
        "Validate_Claim", {{"patientnr", "1002"}, {"regnr", "5003"}, {"terapiplannr", plan}}));
  }
  static testing::AgencySimulator& Simulator() { return sharedInstallation->Simulator(); }
  static Row Plan() {
    return sharedInstallation->Row(
        "SELECT FKLOPNR, CLAIMAMOUNT, FHPFLAGG, SENASTEGODKAND FROM TERAPIPLAN WHERE TERAPIPLANNR = 6001");
  }
  static std::vector<Row> Visits() {
    return sharedInstallation->Rows(
        "SELECT TILLFALLENR, FKLOPNR, CLAIMAMOUNT, FKGODKAND FROM TPTILLFALLE WHERE TERAPIPLANNR = 6001 ORDER BY 1");
  }
  static std::string Approvals() {
    std::string approvals;
    for (const Row& row : sharedInstallation->Rows("SELECT UNIKNR, FKGODKAND FROM TPTERAPI ORDER BY UNIKNR")) {
      approvals += row.at("uniknr") + "=" + (row.at("fkgodkand").empty() ? "-" : row.at("fkgodkand")) + " ";
    }
    return approvals;
  }
  static std::string Today() { return sharedInstallation->Value("SELECT CAST(CURRENT_DATE AS varchar(10))"); }
};

TEST_F(PlanEndToEndTest, APlanWithAnUndatedVisitIsValidatedAsAWholeFirstAndThatGivesThePlansAmount) {
  EXPECT_EQ(Validate(), "OK: ");

  const auto received = Simulator().Received();
  ASSERT_THAT(received, SizeIs(2));
  std::string date;
  // The whole plan at the plan's date; prices from the clinic's list for the
  // time each treatment takes (45 of 45 minutes, 90 of 90).
  EXPECT_THAT(Treatments(received[0], &date), ElementsAre("1 101 1050", "2 801 8200", "3 801 8200"));
  EXPECT_EQ(date, "2026-11-16");
  // Then the dated visit, with the treatments that have no visit date.
  EXPECT_THAT(Treatments(received[1], &date), ElementsAre("1 101 1050", "2 801 8200", "3 801 8200"));
  EXPECT_EQ(date, "2026-11-16");

  const Row plan = Plan();
  EXPECT_EQ(plan.at("claimamount"), "17450");
  EXPECT_EQ(plan.at("fhpflagg"), "T");  // FK asks for a pre-assessment from 15000 on
  EXPECT_EQ(plan.at("senastegodkand").substr(0, 10), Today());
  EXPECT_EQ(plan.at("fklopnr"), sharedInstallation->Value("SELECT MIN(FKLOPNR) FROM FK"));
  EXPECT_EQ(Approvals(), "8001=T 8002=T 8003=T ");
  // Visits are written only when every visit has a date.
  EXPECT_EQ(Visits().at(0).at("fklopnr"), "");
  const std::vector<Row> journal = sharedInstallation->Rows("SELECT REQUESTID, FKMESSAGE FROM FK ORDER BY FKLOPNR");
  ASSERT_THAT(journal, SizeIs(2));
  EXPECT_EQ(journal[0].at("requestid"), received[0].requestId);
  EXPECT_EQ(journal[0].at("fkmessage"), "OK: Försäkringskassan ersätter 17450.00");  // FK's amount as FK wrote it
}

TEST_F(PlanEndToEndTest, InADatedPlanEachVisitIsValidatedAndADeniedItemMarksItsOwnVisitsTreatment) {
  // The second visit dated, and its crown given a code FK denies.
  sharedInstallation->Execute(
      "UPDATE TPTILLFALLE SET DATUM = '2026-12-15' WHERE TERAPIPLANNR = 6001 AND TILLFALLENR = 2;"
      "INSERT INTO TERAPIPRIS (PRISPERIODNR, TERAPIKOD, PRIS, REFERENSPRIS, ANTAL_MIN, FK_KOD, KARENSGRUNDAD)"
      " VALUES (2, '999', 8200.00, 7900.00, 90, '999', 2);"
      "INSERT INTO SUBVENTIONSBELOPP (SUBVENTIONSNR, PRISPERIODNR, TERAPIKOD, BELOPP, LTBELOPP)"
      " VALUES (1, 2, '999', 3950.00, 0.00);"
      "UPDATE TPTERAPI SET KOD = '999' WHERE UNIKNR = 8003");

  EXPECT_EQ(Validate(), "ERROR: 1 Åtgärd 999 ersätts inte\r");

  const auto received = Simulator().Received();
  ASSERT_THAT(received, SizeIs(2));
  EXPECT_THAT(Treatments(received[0]), ElementsAre("1 101 1050", "2 801 8200"));
  EXPECT_THAT(Treatments(received[1]), ElementsAre("1 999 8200"));
  // Item 1 of the second request is the second visit's crown, not the
  // first visit's examination.
  EXPECT_EQ(Approvals(), "8001=T 8002=T 8003=F ");
  const std::vector<Row> visits = Visits();
  EXPECT_EQ(visits.at(0).at("claimamount"), "9250");
  EXPECT_EQ(visits.at(0).at("fkgodkand"), "T");
  EXPECT_EQ(visits.at(1).at("claimamount"), "0");
  EXPECT_EQ(visits.at(1).at("fkgodkand"), "F");
  EXPECT_FALSE(visits.at(1).at("fklopnr").empty());
  // Not every visit approved: the plan has no approval and amount 0.
  const Row plan = Plan();
  EXPECT_EQ(plan.at("claimamount"), "0");
  EXPECT_EQ(plan.at("senastegodkand"), "");
  EXPECT_EQ(plan.at("fklopnr"), visits.at(1).at("fklopnr"));

  // Approved on a second try: the total of the visits.
  sharedInstallation->Execute("UPDATE TPTERAPI SET KOD = '801' WHERE UNIKNR = 8003");
  EXPECT_EQ(Validate(), "OK: ");
  EXPECT_EQ(Plan().at("claimamount"), "17450");
  EXPECT_EQ(Plan().at("senastegodkand").substr(0, 10), Today());
  EXPECT_EQ(Plan().at("fhpflagg"), "");
}

// In a plan with an undated treatment the pre-assessment flag is the whole
// plan's, from its first pass: a dated visit that FK then denies takes the
// plan's approval and amount away, but not that flag, whatever the visit's
// own answer says of it.
TEST_F(PlanEndToEndTest, ADeniedVisitAfterTheWholePlanLeavesThePlansPreAssessmentFlag) {
  for (const std::string visitFlag : {"true", "false"}) {
    SCOPED_TRACE("the denied visit's pre-assessment-flag " + visitFlag);
    SetUp();
    Simulator().Answer("FK.TV.ValidateClaim.v4",
                       R"(<FK.TV.ValidateClaimResponse.v4 request-id="{request-id}">)"
                       R"(<pre-assessment-flag>true</pre-assessment-flag><claim-status>A</claim-status>)"
                       R"(<claim-amount>17450.00</claim-amount></FK.TV.ValidateClaimResponse.v4>)");
    Simulator().Answer("FK.TV.ValidateClaim.v4",
                       R"(<FK.TV.ValidateClaimResponse.v4 request-id="{request-id}"><pre-assessment-flag>)" +
                           visitFlag +
                           R"(</pre-assessment-flag><claim-status>D</claim-status><item-result item-id="1">)"
                           R"(<status>D</status><reimbursement-comment>Ej ersättningsbar</reimbursement-comment>)"
                           R"(</item-result></FK.TV.ValidateClaimResponse.v4>)");

    EXPECT_EQ(Validate(), "ERROR: 1 Ej ersättningsbar\r");

    ASSERT_THAT(Simulator().Received(), SizeIs(2));
    EXPECT_EQ(Plan(), (Row{{"fklopnr", sharedInstallation->Value("SELECT MAX(FKLOPNR) FROM FK")},
                           {"claimamount", ""},
                           {"fhpflagg", "T"},
                           {"senastegodkand", ""}}));
  }
}

TEST_F(PlanEndToEndTest, APlanThatCannotBeValidatedSaysWhyAndWritesNothingOnThePlan) {
  struct Case {
    std::string name;
    std::string setUp;
    std::string plan;
    std::string reply;
  } cases[] = {
      {"no such plan", "", "6999",
       "ERROR: Antingen ska inga terapier ha tillfälle valt eller så skall alla terapier ha det"},
      {"every treatment skipped (no agency code)", "UPDATE TERAPIPRIS SET FK_KOD = NULL", "6001", "OK: "},
      {"a treatment without diagnosis", "UPDATE TPTERAPI SET DIAGNOS = NULL WHERE UNIKNR = 8002", "6001",
       "ERROR: Diagnoskod måste väljas för att terapin 801 skall kunna skickas till Försäkringskassan!"},
      {"no subsidy (no reference price)", "UPDATE TERAPIPRIS SET REFERENSPRIS = 0", "6001",
       "ERROR: Kontrollera att Subventionslista är vald"},
      {"cheques without tooth count", "UPDATE TERAPIPLAN SET CHECKUSAGE = '2'; DELETE FROM ANTALTANDER", "6001",
       "ERROR: Då checkar används måste information om antal obehandlade tänder skickas till FK.\r"
       "Kontrollera att detta är ifyllt på Status-fliken i Tolva/Runa!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();  // from the installation's rows again
    if (!c.setUp.empty()) sharedInstallation->Execute(c.setUp);
    EXPECT_EQ(Validate(c.plan), c.reply);
    EXPECT_THAT(Simulator().Received(), IsEmpty());
    EXPECT_EQ(Plan(), (Row{{"fklopnr", ""}, {"claimamount", ""}, {"fhpflagg", ""}, {"senastegodkand", ""}}));
    EXPECT_EQ(Approvals(), "8001=- 8002=- 8003=- ");
  }
}

TEST_F(PlanEndToEndTest, AFaultIsAnsweredWithFksCodeAndTextAndJournaled) {
  Simulator().Fault("FK.TV.ValidateClaim.v4", "1234", "Felaktig behandlingsplan");
  const std::string reply = Validate();
  EXPECT_EQ(reply.rfind("ERROR: Det gick inte att kontrollera ersättningen!\r\rFelkod: 1234\r"
                        "Felmeddelande: Felaktig behandlingsplan; ",
                        0),
            0u)
      << reply;
  const Row journal = sharedInstallation->Row("SELECT REQUESTID, MESSAGESTATUS, FKMESSAGE FROM FK");
  EXPECT_EQ(journal.at("requestid"), Simulator().Received().at(0).requestId);
  EXPECT_EQ(journal.at("messagestatus").rfind("ERemotableException1 error raised, with message: ", 0), 0u);
  EXPECT_EQ(journal.at("fkmessage").rfind("ERROR: ", 0), 0u);
  EXPECT_EQ(Plan().at("claimamount"), "");
}

}  // namespace
}  // namespace vardbro
