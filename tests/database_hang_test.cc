// A practice database that stops answering, with the real program: a row
// another program keeps locked, and a SQL Server that accepts the TCP
// connection but never answers. The command gets an error reply, nothing is
// left half-written, and other clinics' commands go on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "db/odbc/connection.h"
#include "db/query/statement_runner.h"
#include "support/installation.h"
#include "support/silent_server.h"

namespace vardbro {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using SteadyClock = std::chrono::steady_clock;

// A clinic whose SQL Server never answers, in organisation slot 2.
constexpr const char* kSilentClinic = "556600-1111";
// Well above the suite's timeouts: the reply only has to come.
constexpr double kGenerousSeconds = 90;

class DatabaseHangTest : public testing::InstallationSuite {
 protected:
  static void SetUpTestSuite() {
    StartInstallation({.fkRelease = 5, .environment = {}, .schedulerIdle = true});
    if (sharedInstallation == nullptr) return;
    // Read at every connect. The login timeout keeps its default, so that
    // the time to the reply of a server that never answers is the one a
    // clinic would see.
    sharedInstallation->WriteSetting("\\Database", "QueryTimeoutSeconds", "4");
  }

  static std::string CheckPatient(const std::string& patientnr) {
    return sharedInstallation->Send(sharedInstallation->ClinicCommand("Check_Patient", {{"patientnr", patientnr}}));
  }

  // The clinic's database as its applications name it: SQL Server through
  // OLE DB, which the program translates for FreeTDS (its default driver).
  static std::string SilentClinicConnectionString(const testing::SilentServer& server) {
    return "Provider=SQLOLEDB.1;Password=secret;Persist Security Info=True;User ID=sa;Initial Catalog=Tand;"
           "Data Source=127.0.0.1," +
           std::to_string(server.Port());
  }
  static void SilentClinicInSlot2(const std::string& connectionString) {
    const std::string key = "\\Organisation\\OrgNr2";
    sharedInstallation->WriteSetting(key, "OrganisationsNr", kSilentClinic);
    sharedInstallation->WriteSetting(key + "\\DataProvider", "ConnectionString", connectionString);
    sharedInstallation->WriteSetting(
        key + "\\Certifikat", "DefaultFKCertificate",
        sharedInstallation->ReadSetting("\\Organisation\\OrgNr1\\Certifikat", "DefaultFKCertificate"));
  }
  static std::string CheckPatientOfSilentClinic(const std::string& connectionString) {
    return sharedInstallation->Send("Check_Patient,orgnr=5566001111,patientnr=1001,dbconnection=x,connectionstring=" +
                                    connectionString);
  }

  static double SecondsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
  }
};

TEST_F(DatabaseHangTest, ARowLockHeldElsewhereFailsTheCommandWithNothingHalfWrittenAndTheNextCommandSucceeds) {
  sharedInstallation->Execute(
      "INSERT INTO FKHIGHCOSTCONTRACT (PATIENTNR, BIRTH_DATE, ELIGIBILITY_STATUS) VALUES (1001, '1900-01-01', 'F');"
      "INSERT INTO FKCHECK (PATIENTNR, NR, ATB_AMOUNT, ATB_END_DATE) VALUES (1001, 1, 111, '2020-12-31'),"
      " (1001, 2, 222, '2021-12-31')");
  // Another program of the clinic is in the middle of changing the patient's row.
  Connection holder;
  holder.Open(sharedInstallation->Database().ConnectionString());
  holder.BeginTrans();
  RunStatement(holder, "SELECT PATIENTNR FROM FKHIGHCOSTCONTRACT WHERE PATIENTNR = 1001 FOR UPDATE", {});

  const auto start = SteadyClock::now();
  const std::string reply = CheckPatient("1001");
  const double seconds = SecondsSince(start);
  RecordProperty("seconds_to_reply", std::to_string(seconds));

  EXPECT_THAT(reply, StartsWith("ERROR"));
  EXPECT_THAT(reply, HasSubstr("lock"));
  EXPECT_LT(seconds, kGenerousSeconds);
  // The earlier check's data is as it was: the write-back was rolled back whole.
  EXPECT_EQ(
      sharedInstallation->Value("SELECT COUNT(*) FROM FKCHECK WHERE PATIENTNR = 1001 AND ATB_AMOUNT IN (111, 222)"),
      "2");
  EXPECT_EQ(sharedInstallation->Value("SELECT COUNT(*) FROM FKCHECK WHERE PATIENTNR = 1001"), "2");
  EXPECT_THAT(sharedInstallation->Value("SELECT BIRTH_DATE FROM FKHIGHCOSTCONTRACT WHERE PATIENTNR = 1001"),
              StartsWith("1900-01-01"));

  holder.RollbackTrans();
  holder.Close();
  EXPECT_EQ(CheckPatient("1001"), "OK:");
  EXPECT_THAT(sharedInstallation->Value("SELECT BIRTH_DATE FROM FKHIGHCOSTCONTRACT WHERE PATIENTNR = 1001"),
              StartsWith("1950-01-01"));
}

TEST_F(DatabaseHangTest, ASqlServerThatNeverAnswersGetsAnErrorReplyThatSaysSo) {
  testing::SilentServer server;
  const std::string connectionString = SilentClinicConnectionString(server);
  SilentClinicInSlot2(connectionString);

  const auto start = SteadyClock::now();
  const std::string reply = CheckPatientOfSilentClinic(connectionString);
  const double seconds = SecondsSince(start);
  RecordProperty("seconds_to_reply", std::to_string(seconds));
  std::cout << "A server that never answers: the reply after " << seconds << " s\n";

  EXPECT_THAT(reply, StartsWith("ERROR: Det gick inte att ansluta till databasen!"));
  EXPECT_THAT(reply, HasSubstr("did not answer the login"));
  EXPECT_THAT(reply, ::testing::Not(HasSubstr("secret")));
  EXPECT_LT(seconds, kGenerousSeconds);
  EXPECT_GT(server.Accepted(), 0);  // it was the silence, not a refused connection
  server.Close();
}

TEST_F(DatabaseHangTest, AnotherClinicIsAnsweredWhileOneClinicsServerHangs) {
  testing::SilentServer server;
  const std::string connectionString = SilentClinicConnectionString(server);
  SilentClinicInSlot2(connectionString);

  auto hanging = std::async(std::launch::async, [&] { return CheckPatientOfSilentClinic(connectionString); });
  while (server.Accepted() == 0) std::this_thread::sleep_for(10ms);

  EXPECT_EQ(CheckPatient("1001"), "OK:");
  // Answered while the other clinic's login still waits for its server.
  EXPECT_EQ(hanging.wait_for(0s), std::future_status::timeout);
  EXPECT_THAT(hanging.get(), StartsWith("ERROR: Det gick inte att ansluta till databasen!"));
  server.Close();
}

}  // namespace
}  // namespace vardbro
