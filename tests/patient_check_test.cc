// The patient check end to end: "Check_Patient", "Register_Patient",
// "Roundtrip" and "Check_Connection2" sent to the real vardbro over HTTP,
// and the daily check of the booked patients and the patient-list import run
// in this process with a clock of the test's choosing, all against the agency
// simulator and the demo clinic's database.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "host/registry/settings.h"
#include "operations/patient/daily_patient_check.h"
#include "operations/patient/patient_list_import.h"
#include "support/in_process_agency.h"
#include "support/installation.h"
#include "support/received_element.h"
#include "util/text.h"

namespace vardbro {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using Row = std::map<std::string, std::string>;

using Received = testing::ReceivedElement;

// Fixture for the patient-check tests, all running against the suite's sharedInstallation. Its
// static helpers read the agency simulator's received requests and the clinic database. The batch
// tests also build an in-process agency whose clock they set themselves.
class PatientCheckTest : public testing::InstallationSuite {
 protected:
  // The program's own scheduler must not send or fetch while the tests do.
  static void SetUpTestSuite() { StartInstallation({.fkRelease = 5, .environment = {}, .schedulerIdle = true}); }

  // The fault text the simulator raises for a patient it does not know. The tests pair it with
  // fault code "221", which the program answers by registering the patient and checking again.
  static constexpr const char* kUnknownPatient = "Patienten kunde inte hittas";

  // Sends one raw command to the running program over HTTP and returns its reply text unchanged.
  static std::string Send(const std::string& command) { return sharedInstallation->Send(command); }
  // The patient number goes in as text, so the refusal cases can also send "" or "x".
  static std::string Command(const std::string& name, const std::string& patientnr) {
    return sharedInstallation->ClinicCommand(name, {{"patientnr", patientnr}});
  }
  static testing::AgencySimulator& Simulator() { return sharedInstallation->Simulator(); }
  // Collects every received operation name in arrival order, so a test can assert the exact
  // sequence of checks and registrations.
  static std::vector<std::string> Operations() {
    std::vector<std::string> operations;
    for (const testing::SimulatorRequest& request : Simulator().Received()) operations.push_back(request.operation);
    return operations;
  }
  // The identity each patient check asked about, in order.
  static std::vector<std::string> CheckedIdentities() {
    std::vector<std::string> identities;
    for (const testing::SimulatorRequest& request : Simulator().Received()) {
      // Only patient checks count here; registrations and other requests are skipped.
      if (!request.operation.starts_with("FK.TV.CheckPatient")) continue;
      const Received check(request);
      // A check carries either a Swedish social-security number or a foreign identity. The tests
      // expect the bare identity, so the element that is absent must add nothing to the
      // concatenation.
      identities.push_back(check.Text("social-security-number") + check.Text("foreign-identity-number"));
    }
    return identities;
  }
  // The stored cheques in NR order. Column names come back in lower case, which is why the tests
  // read them with at("atb_amount").
  static std::vector<Row> Cheques(int patientnr) {
    return sharedInstallation->Rows("SELECT NR, ATB_AMOUNT, ATB_END_DATE FROM FKCHECK WHERE PATIENTNR = " +
                                    std::to_string(patientnr) + " ORDER BY NR");
  }
  // The tests match only a prefix of this value, so any time part after the date does not matter.
  static std::string BirthDateStored(int patientnr) {
    return sharedInstallation->Value("SELECT BIRTH_DATE FROM FKHIGHCOSTCONTRACT WHERE PATIENTNR = " +
                                     std::to_string(patientnr));
  }
  // An earlier check's data for the patient: two cheques and a diagnosis.
  static void StoreEarlierCheck(int patientnr) {
    // The seeded values are chosen to be overwritten by a check. The birth date goes from 1900 to
    // 1950, the two cheques (111 and 222) become one, and the diagnosis 'gammal' disappears.
    const std::string p = std::to_string(patientnr);
    sharedInstallation->Execute("INSERT INTO FKHIGHCOSTCONTRACT (PATIENTNR, BIRTH_DATE, ELIGIBILITY_STATUS) VALUES (" +
                                p +
                                ", '1900-01-01', 'F');"
                                "INSERT INTO FKCHECK (PATIENTNR, NR, ATB_AMOUNT, ATB_END_DATE) VALUES (" +
                                p + ", 1, 111, '2020-12-31'), (" + p +
                                ", 2, 222, '2021-12-31');"
                                "INSERT INTO FKDIAGNOSIS (PATIENTNR, NR, DIAGNOS) VALUES (" +
                                p + ", 1, 'gammal')");
  }

  // The batch runs in this process, on the installation's registry, with a
  // clock of their own.
  void StartBatchServices() {
    // harness_ and services_ point into the object agency_ owns. They stay usable only while
    // agency_ holds that object.
    agency_ = std::make_unique<testing::InProcessAgency>(*sharedInstallation);
    harness_ = &agency_->Harness();
    services_ = &agency_->Services();
  }
  // Organisation slot 2 as a second entry for the demo clinic's database
  // (AddOrgEntry makes such entries), or cleared.
  static void SecondSlot(bool present) {
    // The second organisation slot. Passing present=false writes empty values and a "0" flag
    // rather than deleting the keys.
    const std::string key = "\\Organisation\\OrgNr2";
    sharedInstallation->WriteSetting(key, "OrganisationsNr", present ? Installation::kOrganisationNumber : "");
    sharedInstallation->WriteSetting(key, "CheckVemla", present ? "1" : "0");
    // The same connection string as the installation's, so both slots name one database. This is
    // why the import reads the file once per slot.
    sharedInstallation->WriteSetting(key + "\\DataProvider", "ConnectionString",
                                     present ? sharedInstallation->ConnectionString() : "");
    // Slot 2 takes whatever certificate slot 1 names, so both slots use the same certificate.
    sharedInstallation->WriteSetting(
        key + "\\Certifikat", "DefaultFKCertificate",
        present ? sharedInstallation->ReadSetting("\\Organisation\\OrgNr1\\Certifikat", "DefaultFKCertificate") : "");
  }

  using Installation = testing::Installation;
  // Null until StartBatchServices runs; only the batch tests use these three.
  std::unique_ptr<testing::InProcessAgency> agency_;
  testing::ExchangeHarness* harness_ = nullptr;
  const AgencyServices* services_ = nullptr;
};

TEST_F(PatientCheckTest, TheReleaseAndTheDatabaseChooseTheCheckAndItsAnswerReplacesTheStoredData) {
  // Each case gives a release and whether FKCHECKCOMMENTS exists, with the request operation those
  // two choose. Release 5 gives v5, or v4 without the table; release 4 gives v3.
  struct Case {
    int release;
    bool commentsTable;
    const char* operation;
  } cases[] = {
      {5, true, "FK.TV.CheckPatient.v5"},
      {5, false, "FK.TV.CheckPatient.v4"},
      {4, true, "FK.TV.CheckPatient.v3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    // Each case asserts exactly one received request and fresh stored data, which relies on Reset
    // clearing the previous case's.
    sharedInstallation->Reset();
    sharedInstallation->SetFKRelease(c.release);
    // Renaming hides the comments table from the program during this one send.
    if (!c.commentsTable) sharedInstallation->Execute("ALTER TABLE FKCHECKCOMMENTS RENAME TO FKCHECKCOMMENTS_AWAY");
    StoreEarlierCheck(1001);

    EXPECT_EQ(Send(Command("Check_Patient", "1001")), "OK:");

    // The table is renamed back before the first ASSERT, which could leave the loop early, so
    // later cases and tests still find it.
    if (!c.commentsTable) sharedInstallation->Execute("ALTER TABLE FKCHECKCOMMENTS_AWAY RENAME TO FKCHECKCOMMENTS");
    const auto received = Simulator().Received();
    ASSERT_EQ(received.size(), 1u);
    const Received check(received[0]);
    EXPECT_EQ(check.operation, c.operation);
    // The demo patient 1001's identity, with the organisation and user that the installation
    // sends.
    EXPECT_EQ(check.Text("social-security-number"), "195001011236");
    EXPECT_EQ(check.Attribute("organization-number"), "5566778899");
    EXPECT_EQ(check.Attribute("user-id"), "191212121212");
    // The simulator knows Sven (born 1950): one cheque of 600 for this year and the next.
    EXPECT_THAT(BirthDateStored(1001), StartsWith("1950-01-01"));
    const auto cheques = Cheques(1001);
    // Two seeded cheques become one, so the answer replaces the stored rows rather than adding to
    // them.
    ASSERT_EQ(cheques.size(), 1u) << "the earlier check's cheques are gone";
    EXPECT_EQ(cheques[0].at("atb_amount"), "600");
    // The seeded diagnosis is gone because the simulator's answer for Sven carries none.
    EXPECT_EQ(sharedInstallation->Value("SELECT COUNT(*) FROM FKDIAGNOSIS WHERE PATIENTNR = 1001"), "0");
    // The check is journaled as exactly one FK row under its request id.
    EXPECT_EQ(sharedInstallation->Value("SELECT COUNT(*) FROM FK WHERE REQUESTID = '" + received[0].requestId + "'"),
              "1");
  }
}

// FK's answer number `n` of a run of checks, told apart from the others by
// its amounts and by how many cheques, diagnoses and comments it has.
std::string NumberedCheckAnswer(int n) {
  // Example for n=5: cheques 501, 502 and 503 (1+5%3=3), diagnoses K5-1 and K5-2 (1+5%4=2),
  // comments 5-1 and 5-2 (1+5%2=2), contract id 5. For n=20 the counts are 3, 1 and 1. Because the
  // counts differ from answer to answer, rows mixed from two answers show up.
  const std::string id = std::to_string(n);
  std::string answer = R"(<FK.TV.CheckPatientResponse.v5 request-id="{request-id}">)"
                       "<birth-date>1950-01-01</birth-date><eligble>true</eligble>";
  // Amounts are the id, a "0", then the cheque number; end dates run 2027-12-11, -12 and -13.
  for (int nr = 1; nr <= 1 + n % 3; ++nr) {
    answer += "<atb><amount>" + id + "0" + std::to_string(nr) +
              ".00</amount><start-date>2026-01-01</start-date>"
              "<end-date>2027-12-" +
              std::to_string(10 + nr) + "</end-date><used>false</used></atb>";
  }
  answer += "<high-cost-details><amount>" + id +
            ".00</amount><start-date>2026-01-01</start-date>"
            "<end-date>2026-12-31</end-date><last-treatment-date>2026-06-01</last-treatment-date>"
            "</high-cost-details><subscription><contract-id>" +
            id +
            "</contract-id>"
            "<start-date>2026-01-01</start-date><end-date>2026-12-31</end-date>";
  // Between one and four diagnoses, named K<id>-<nr>.
  for (int nr = 1; nr <= 1 + n % 4; ++nr) answer += "<diagnosis>K" + id + "-" + std::to_string(nr) + "</diagnosis>";
  answer += "</subscription>";
  // One or two comments, with ids <id>-1 and <id>-2.
  for (int nr = 1; nr <= 1 + n % 2; ++nr) {
    answer += R"(<commentary id=")" + id + "-" + std::to_string(nr) + R"("><code>)" + id +
              "</code><commentary>Kommentar</commentary></commentary>";
  }
  return answer + "</FK.TV.CheckPatientResponse.v5>";
}

// The reception, the cash desk, the dentist and the daily batch may check one
// patient at the same moment: every check is answered OK, and what is stored
// is one answer whole, never rows of two.
TEST_F(PatientCheckTest, ConcurrentChecksOfOnePatientAllSucceedAndStoreOneAnswerWhole) {
  // Twenty checks of one patient, each one fed its own numbered answer.
  constexpr int kChecks = 20;
  StoreEarlierCheck(1001);
  // Which check receives which numbered answer depends on arrival order, so the test later reads
  // back which one won.
  for (int n = 1; n <= kChecks; ++n) Simulator().Answer("FK.TV.CheckPatient.v5", NumberedCheckAnswer(n));
  // FK holds the checks back a moment, so their answers come, and are
  // stored, together.
  Simulator().Delay("FK.TV.CheckPatient.v5", 0.5, kChecks);

  std::vector<std::future<std::string>> replies;
  for (int i = 0; i < kChecks; ++i) {
    // std::launch::async puts each send on its own thread. A deferred launch would run them one
    // after another inside get().
    replies.push_back(std::async(std::launch::async, [] { return Send(Command("Check_Patient", "1001")); }));
  }
  // Every check must be answered OK, not just the one whose data ended up stored.
  for (std::future<std::string>& reply : replies) EXPECT_EQ(reply.get(), "OK:");

  ASSERT_EQ(Simulator().Received().size(), static_cast<size_t>(kChecks));
  // The contract id names the numbered answer that was stored last; every other column is then
  // checked against that same n.
  const std::string id = sharedInstallation->Value("SELECT CONTRACT_ID FROM FKHIGHCOSTCONTRACT WHERE PATIENTNR = 1001");
  const int n = std::stoi(id);
  ASSERT_TRUE(n >= 1 && n <= kChecks) << id;
  // Rows are maps, so begin() is the alphabetically first key. The queries therefore select a
  // single column.
  const auto column = [](const std::string& query) {
    std::vector<std::string> values;
    for (const Row& row : sharedInstallation->Rows(query)) values.push_back(row.begin()->second);
    return values;
  };
  // These rebuild answer n's rows with the same formulas. For n=7: cheques 701 and 702, diagnoses
  // K7-1 to K7-4, comments 7-1 and 7-2.
  std::vector<std::string> cheques;
  for (int nr = 1; nr <= 1 + n % 3; ++nr) cheques.push_back(id + "0" + std::to_string(nr));
  std::vector<std::string> diagnoses;
  for (int nr = 1; nr <= 1 + n % 4; ++nr) diagnoses.push_back("K" + id + "-" + std::to_string(nr));
  std::vector<std::string> comments;
  for (int nr = 1; nr <= 1 + n % 2; ++nr) comments.push_back(id + "-" + std::to_string(nr));
  EXPECT_EQ(column("SELECT HIGH_COST_AMOUNT FROM FKHIGHCOSTCONTRACT WHERE PATIENTNR = 1001"),
            std::vector<std::string>{id});
  EXPECT_EQ(column("SELECT ATB_AMOUNT FROM FKCHECK WHERE PATIENTNR = 1001 ORDER BY NR"), cheques);
  EXPECT_EQ(column("SELECT DIAGNOS FROM FKDIAGNOSIS WHERE PATIENTNR = 1001 ORDER BY NR"), diagnoses);
  EXPECT_EQ(column("SELECT ID FROM FKCHECKCOMMENTS WHERE PATIENTNR = 1001 ORDER BY NR"), comments);
  // No general error may be logged, even from checks whose data was overwritten.
  EXPECT_EQ(sharedInstallation->LogSinceReset("GeneralError_"), "");
}

TEST_F(PatientCheckTest, ACheckThatFailsLeavesTheStoredDataAndJournalsTheFault) {
  StoreEarlierCheck(1001);
  // A fault with code "100", which is not the unknown-patient code, so no registration follows.
  Simulator().Fault("FK.TV.CheckPatient.v5", "100", "Tekniskt fel hos FK");

  const std::string reply = Send(Command("Check_Patient", "1001"));

  // The reply joins the fault text and its details with a carriage return.
  EXPECT_THAT(reply, StartsWith("ERROR: Feltext: Tekniskt fel hos FK\rFeldetaljer: "));
  // Both seeded cheques, NR 1 and 2, are still stored.
  EXPECT_THAT(Cheques(1001), ElementsAre(::testing::Contains(Row::value_type{"nr", "1"}),
                                         ::testing::Contains(Row::value_type{"nr", "2"})));
  EXPECT_THAT(BirthDateStored(1001), StartsWith("1900-01-01"));
  // Ordering by FKLOPNR descending reads the newest journal row for this request.
  const Row journal = sharedInstallation->Row("SELECT MESSAGESTATUS, FKMESSAGE FROM FK WHERE REQUESTID = '" +
                                              Simulator().Received().at(0).requestId + "' ORDER BY FKLOPNR DESC");
  EXPECT_THAT(journal.at("messagestatus"), StartsWith("ERemotableException error raised, with message: "));
  // The journal keeps exactly the text the caller received.
  EXPECT_EQ(journal.at("fkmessage"), reply);
  EXPECT_THAT(sharedInstallation->LogSinceReset("GeneralError_"),
              HasSubstr("ERemotableException error raised, with message: "));
}

TEST_F(PatientCheckTest, APatientFkDoesNotKnowIsRegisteredAndCheckedAgain) {
  // The expected sequence below shows the fault met only the first check.
  Simulator().Fault("FK.TV.CheckPatient.v5", "221", kUnknownPatient);

  EXPECT_EQ(Send(Command("Check_Patient", "1003")), "OK:");

  EXPECT_THAT(Operations(), ElementsAre("FK.TV.CheckPatient.v5", "FK.TV.RegisterPatient", "FK.TV.CheckPatient.v5"));
  const Received registration(Simulator().Received().at(1));
  // Patient 1003 has a foreign identity, so it is sent without any Swedish number.
  EXPECT_EQ(registration.Text("foreign-identity-number"), "NO01019012345");
  EXPECT_EQ(registration.Text("country"), "NO");
  EXPECT_EQ(registration.Text("surname"), "Nordmann");
  EXPECT_EQ(registration.Text("name"), "Ola");
  EXPECT_EQ(registration.Text("birth-date"), "1990-01-01");
  EXPECT_THAT(CheckedIdentities(), ElementsAre("NO01019012345", "NO01019012345"));
  EXPECT_THAT(BirthDateStored(1003), StartsWith("1970-01-01")) << "the simulator's date for a foreign identity";
}

TEST_F(PatientCheckTest, RegisterPatientAnswersFksReceiptOrWhyItCouldNot) {
  // Karin without country: registered as Swedish.
  sharedInstallation->Execute("UPDATE KUNDER SET LAND = NULL WHERE PATIENTNR = 1002");
  const std::string reply = Send(Command("Register_Patient", "1002"));
  ASSERT_EQ(Simulator().Received().size(), 1u);
  const Received registration(Simulator().Received()[0]);
  // A successful registration replies with the organisation number, a comma and the request id.
  EXPECT_EQ(reply, "5566778899," + Simulator().Received()[0].requestId);
  EXPECT_EQ(registration.Text("foreign-identity-number"), "198506152389") << "the personal number, no dash";
  EXPECT_EQ(registration.Text("country"), "SE");

  // Refusals: 1004 cannot be filled into a registration, "x" and "" are not numbers, and 9999 has
  // no KUNDER row.
  struct Refusal {
    const char* command;
    const char* patientnr;
    const char* reply;
  } refusals[] = {
      {"Register_Patient", "1004",
       "ERROR: Det gick inte att registrera patienten!\r\rERROR: Kunder_FillRegPatReq: patient 1004"},
      {"Register_Patient", "x", "ERROR: Patientnummer saknas eller är inget tal: \"x\""},
      {"Check_Patient", "", "ERROR: Patientnummer saknas eller är inget tal: \"\""},
      {"Check_Patient", "9999", "ERROR: patient 9999 is not in KUNDER"},
  };
  for (const Refusal& r : refusals) {
    // Reset before each refusal, so the IsEmpty check applies to that command alone.
    sharedInstallation->Reset();
    EXPECT_THAT(Send(Command(r.command, r.patientnr)), StartsWith(r.reply)) << r.command << " " << r.patientnr;
    EXPECT_THAT(Simulator().Received(), IsEmpty()) << "nothing is sent";
  }
}

TEST_F(PatientCheckTest, RoundtripAnswersTheRequestIdWhoseAnswerTheFetchBrings) {
  const std::string reply = Send(sharedInstallation->ClinicCommand("Roundtrip", {}));

  // 36 characters, the length of a request id in its hyphenated form.
  ASSERT_EQ(reply.size(), 36u) << reply;
  const auto received = Simulator().Received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].operation, "FK.TV.TestRoundTrip");
  EXPECT_EQ(received[0].requestId, reply);
  EXPECT_EQ(Received(received[0]).Attribute("user-id"), "191212121212");
  EXPECT_EQ(Simulator().QueueSize("123456"), 1) << "FK's answer waits in the clinic's queue";
  // The fetch takes it; a round trip's answer is neither counted nor kept.
  EXPECT_EQ(Send(sharedInstallation->ClinicCommand("Timer_FetchAllMessages",
                                                   {{"requestid", reply}, {"user_id", "19121212-1212"}})),
            "OK:1,");
  EXPECT_EQ(Simulator().QueueSize("123456"), 0);
  // The round trip's answer appears only in the fetch's log.
  EXPECT_THAT(sharedInstallation->LogSinceReset("GetMessageResponse_"),
              HasSubstr("<TestRoundTripResponse request-id=\"" + reply + "\""));
}

TEST_F(PatientCheckTest, CheckConnection2SaysWhetherFkAcceptsARequest) {
  EXPECT_EQ(Send("Check_Connection2"), "OK:");
  EXPECT_THAT(Operations(), ElementsAre("FK.TV.TestConnectivity"));

  // Once FK faults, the reply carries the exception text instead of "OK:".
  Simulator().Fault("FK.TV.TestConnectivity", "500", "Tjänsten är nere");
  EXPECT_THAT(Send("Check_Connection2"), StartsWith("ERROR: ERemotableException error raised, with message: "));
}

TEST_F(PatientCheckTest, TheDailyCheckAsksOnlyAboutThePatientsBookedForTodayAndEachOnce) {
  // The demo clinic's bookings: Sven and Karin on 14 December, Ola cancelled
  // (status 0); Lisa is booked for the day after.
  sharedInstallation->Execute(
      "INSERT INTO TB (LOPNR, BOKLOPNR, DATUM, STATUS) VALUES (4, 1004, '2026-12-15', 1),"
      " (5, 1001, '2026-12-14', 1)");
  // With two slots naming the same database, each patient must still be checked only once.
  SecondSlot(true);
  StartBatchServices();
  // 05:45 on 14 December; the batch takes "today" from this clock, not from the wall clock.
  harness_->Clock().Set(LocalDateTime{2026, 12, 14, 5, 45, 0});
  // FK does not know the first patient it is asked about.
  Simulator().Fault("FK.TV.CheckPatient.v5", "221", kUnknownPatient);

  CheckPatientsDaily(*services_);
  // The slot is cleared right after the run, before an assertion could stop the test.
  SecondSlot(false);

  // Sven comes first: he is unknown, so he is registered and checked again. Karin is checked once
  // after him.
  EXPECT_THAT(CheckedIdentities(), ElementsAre("195001011236", "195001011236", "198506152389"));
  EXPECT_THAT(Operations(), ElementsAre("FK.TV.CheckPatient.v5", "FK.TV.RegisterPatient", "FK.TV.CheckPatient.v5",
                                        "FK.TV.CheckPatient.v5"));
  EXPECT_THAT(BirthDateStored(1002), StartsWith("1985-06-15"));
  // Two patients give two records, even though Sven needed two checks.
  EXPECT_THAT(harness_->Log("Information_"), HasSubstr("CheckPatient finished, 2 records updated"));

  // A day without bookings asks nobody.
  sharedInstallation->Reset();
  // On the 13th nothing is booked, so no request is sent and the count is 0.
  harness_->Clock().Set(LocalDateTime{2026, 12, 13, 5, 45, 0});
  CheckPatientsDaily(*services_);
  EXPECT_THAT(Simulator().Received(), IsEmpty());
  EXPECT_THAT(harness_->Log("Information_"), HasSubstr("CheckPatient finished, 0 records updated"));
}

// Lisa is unknown to FK and has no birth date recorded, so she cannot be
// registered either: each failure is journaled on its own row.
TEST_F(PatientCheckTest, AFailedRegistrationIsJournaledApartFromTheCheckBeforeIt) {
  // Every existing booking is cancelled, so Lisa is the only patient booked that day.
  sharedInstallation->Execute(
      "UPDATE TB SET STATUS = 0; INSERT INTO TB (LOPNR, BOKLOPNR, DATUM, STATUS) VALUES "
      "(7, 1004, '2026-12-14', 1)");
  StartBatchServices();
  harness_->Clock().Set(LocalDateTime{2026, 12, 14, 5, 45, 0});
  Simulator().Fault("FK.TV.CheckPatient.v5", "221", kUnknownPatient);

  CheckPatientsDaily(*services_);

  // Only the check goes out; the registration fails before anything is sent.
  ASSERT_THAT(Operations(), ElementsAre("FK.TV.CheckPatient.v5"));
  const std::string check = Simulator().Received()[0].requestId;
  EXPECT_THAT(sharedInstallation->Value("SELECT MESSAGESTATUS FROM FK WHERE REQUESTID = '" + check + "'"),
              StartsWith("ERemotableException error raised, with message: "));
  // Any journal row other than the check's must be the registration failure, which names patient
  // 1004.
  EXPECT_THAT(sharedInstallation->Value("SELECT MESSAGESTATUS FROM FK WHERE REQUESTID <> '" + check + "'"),
              HasSubstr("Kunder_FillRegPatReq: patient 1004"));
}

TEST_F(PatientCheckTest, APatientListAddsAndUpdatesPatientsChecksThemAndReportsTheLinesItCannotRead) {
  StartBatchServices();
  // The date in the list's file name, 20261214, matches this clock.
  harness_->Clock().Set(LocalDateTime{2026, 12, 14, 5, 45, 0});
  const std::filesystem::path lists = harness_->directory / "vemla";
  std::filesystem::create_directories(lists);
  // As the clinic's systems write it: Windows-1252, CR LF.
  std::ofstream(lists / "SPDORAL_20261214.txt", std::ios::binary)
      << "1\t2\t3\t4\t195001011236\tSvensson, Sven\tStorgatan 1\t11122\tStockholm\t\r\n"
      << "\t\t\t\t199002022382\t\xC5str\xF6m, M\xE4rta\t\xD6stra v\xE4gen 3\t75320\tUppsala\t\r\n"
      << "bara\ttv\xE5 f\xE4lt\r\n"
      << "\t\t\t\t19900202-2382\tLind, Eva\tEkv\xE4gen 4\t75320\tUppsala\t\r\n";
  // Slot 1 takes part in the import only while CheckVemla is "1"; it is set back to "0" after the
  // run.
  sharedInstallation->WriteSetting("\\Organisation\\OrgNr1", "CheckVemla", "1");
  SecondSlot(true);
  OpenProcessRegistry(sharedInstallation->Registry());

  ImportPatientLists(*services_, lists.string());
  SecondSlot(false);
  sharedInstallation->WriteSetting("\\Organisation\\OrgNr1", "CheckVemla", "0");

  const Row added = sharedInstallation->Row(
      "SELECT PERSONNR, FODELSEDAG, KON, KONTROLLNR, EFTERNAMN, F_RNAMN, ADRESS, POSTNR, ORT FROM KUNDER "
      "WHERE PERSONNR = '19900202-2382'");
  // The file's Windows-1252 bytes must come out as these UTF-8 names.
  EXPECT_EQ(added.at("efternamn"), "Åström");
  EXPECT_EQ(added.at("f_rnamn"), "Märta");
  EXPECT_EQ(added.at("adress"), "Östra vägen 3");
  EXPECT_EQ(added.at("kon"), "K");
  // The control number is the last four digits of the personal number.
  EXPECT_EQ(added.at("kontrollnr"), "2382");
  EXPECT_THAT(added.at("fodelsedag"), StartsWith("1990-02-02"));
  EXPECT_EQ(sharedInstallation->Value("SELECT COUNT(*) FROM KUNDER WHERE PERSONNR = '19500101-1236'"), "1")
      << "Sven is updated, not added again";
  // Both slots name the database, so the file is read for each; the counts run over the run.
  EXPECT_THAT(CheckedIdentities(), ElementsAre("195001011236", "199002022382", "195001011236", "199002022382"));
  const std::string information = harness_->Log("Information_");
  // First pass: Märta added, Sven updated, two checks.
  EXPECT_THAT(information,
              HasSubstr("External CheckPatient finished: 1 patients added, 1 patients updated, 2 CheckPatient"));
  // The counts run over the whole run. On the second pass Märta already exists, so the totals are
  // 1 added, 3 updated and 4 checks.
  EXPECT_THAT(information,
              HasSubstr("External CheckPatient finished: 1 patients added, 3 patients updated, 4 CheckPatient"));
  const std::string errors = harness_->Log("GeneralError_");
  EXPECT_THAT(
      errors,
      HasSubstr("Error in Service_CheckPatient_Vemla_Ver2b: SPDORAL_20261214.txt line 3: the line has 2 fields"));
  EXPECT_THAT(errors, HasSubstr("SPDORAL_20261214.txt line 4: \"19900202-2382\" does not begin with a 12-digit"));
}

// "Read_Vemla" over HTTP reads today's list at once; without a list
// directory it is refused.
TEST_F(PatientCheckTest, ReadVemlaImportsTodaysListAtOnceOrSaysTheDirectoryIsMissing) {
  // With no Vemla_Path set, the reply names an empty path.
  EXPECT_EQ(Send("Read_Vemla"), "ERROR: Vemla_Path does not Exist: ");

  // The program runs on its own clock, so the file name uses today's local date.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char today[16];
  std::strftime(today, sizeof today, "%Y%m%d", &local);
  const testing::TempDir lists;
  std::ofstream(lists.Path() / (std::string("SPDORAL_") + today + ".txt"), std::ios::binary)
      << "\t\t\t\t199002022382\tLind, Eva\tEkv\xE4gen 4\t75320\tUppsala\t\r\n";
  // The program is stopped around each settings change, and the settings are restored before any
  // assertion runs.
  sharedInstallation->Stop();
  sharedInstallation->WriteSetting("\\Paths", "Vemla_Path", lists.Path().string());
  sharedInstallation->WriteSetting("\\Organisation\\OrgNr1", "CheckVemla", "1");
  sharedInstallation->Start();
  const std::string reply = Send("Read_Vemla");
  sharedInstallation->Stop();
  sharedInstallation->WriteSetting("\\Paths", "Vemla_Path", "");
  sharedInstallation->WriteSetting("\\Organisation\\OrgNr1", "CheckVemla", "0");
  sharedInstallation->Start();

  // A successful import replies with an empty text.
  EXPECT_EQ(reply, "");
  EXPECT_EQ(sharedInstallation->Value("SELECT ADRESS FROM KUNDER WHERE PERSONNR = '19900202-2382'"), "Ekvägen 4");
  EXPECT_THAT(CheckedIdentities(), ElementsAre("199002022382"));
}

// The program's own scheduler at CheckPatientTime: today's patient list is
// read, then today's booked patients are checked.
TEST_F(PatientCheckTest, TheProgramImportsTheListAndChecksTodaysBookedPatientsAtCheckPatientTime) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char today[16];
  std::strftime(today, sizeof today, "%Y%m%d", &local);
  char hour[16];
  // The start of the current hour, a time already reached today, which the test expects the
  // scheduler to act on.
  std::strftime(hour, sizeof hour, "%H:00:00", &local);
  // Karin is booked today; the demo clinic's other bookings move to tomorrow.
  sharedInstallation->Execute(
      "UPDATE TB SET DATUM = CURRENT_DATE + 1;"
      "INSERT INTO TB (LOPNR, BOKLOPNR, DATUM, STATUS) VALUES (6, 1002, CURRENT_DATE, 1)");
  const testing::TempDir lists;
  std::ofstream(lists.Path() / (std::string("SPDORAL_") + today + ".txt"), std::ios::binary)
      << "\t\t\t\t199002022382\t\xC5str\xF6m, M\xE4rta\t\xD6stra v\xE4gen 3\t75320\tUppsala\t\r\n";
  sharedInstallation->Stop();
  sharedInstallation->WriteSetting("\\Timers", "CheckPatientTime", hour);
  sharedInstallation->WriteSetting("\\Paths", "Vemla_Path", lists.Path().string());
  sharedInstallation->WriteSetting("\\Organisation\\OrgNr1", "CheckVemla", "1");
  // A 200 ms tick lets the scheduler reach CheckPatientTime quickly.
  sharedInstallation->Start({{"VARDBRO_TICK_MILLISECONDS", "200"}});

  std::string information;
  // The import's summary says "External CheckPatient finished: "; the daily check's comes after it.
  for (int waited = 0; waited < 300 && !Contains(information, "CheckPatient finished, "); ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    information = sharedInstallation->LogSinceReset("Information_");
  }
  sharedInstallation->Stop();
  // Restores the scheduler settings used by the rest of the suite.
  sharedInstallation->WriteSetting("\\Timers", "CheckPatientTime", "05:45:00");
  sharedInstallation->WriteSetting("\\Paths", "Vemla_Path", "");
  sharedInstallation->WriteSetting("\\Organisation\\OrgNr1", "CheckVemla", "0");
  sharedInstallation->Start();

  EXPECT_THAT(information,
              HasSubstr("External CheckPatient finished: 1 patients added, 0 patients updated, 1 CheckPatient"));
  EXPECT_THAT(information, HasSubstr("CheckPatient finished, 1 records updated"));
  // The imported patient is checked first, then Karin, the patient booked for today.
  EXPECT_THAT(CheckedIdentities(), ElementsAre("199002022382", "198506152389"));
  EXPECT_EQ(sharedInstallation->Value("SELECT EFTERNAMN FROM KUNDER WHERE PERSONNR = '19900202-2382'"), "Åström");
  EXPECT_THAT(BirthDateStored(1002), StartsWith("1985-06-15"));
}

}  // namespace
}  // namespace vardbro
