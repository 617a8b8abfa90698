/*
 * Tests the data module against the suite's upgraded shared database: choosing and registering
 * organisation entries, refusing driver and file strings, failed connects and their password
 * masking, certificates by number, and reconnecting after the server ended pooled sessions.
 * Modules come from the harness, whose context the tests fill with the command's organisation
 * number and client string. LastOrgEntryNumber shows whether a call added an entry.
 */
#include "db/data_module.h"

#include <gtest/gtest.h>

#include "db/connect/organisation_entries.h"
#include "db/odbc/transaction.h"
#include "db/query/statement_runner.h"
#include "host/registry/settings.h"
#include "support/data_module_harness.h"

namespace vardbro {
namespace {

class DataModuleTest : public testing::UpgradedDatabaseSuite {
 protected:
  testing::DataModuleHarness harness_;
};

// The first call has orgnr and a request string but an empty context, so nothing is registered;
// once the context holds the number and string the call registers entry 1, and the retry resolves
// to it.
TEST_F(DataModuleTest, AnUnknownDatabaseIsRegisteredWhenTheCommandNamesItsOrganisation) {
  auto module = harness_.Module();
  const std::string request =
      "/Check_Patient,orgnr=556000-0001,connectionstring=Provider=SQLOLEDB.1;Data Source=s;Initial Catalog=t";
  // Prefilled so the equality below shows the reply is overwritten.
  std::string reply = "previous";

  EXPECT_FALSE(module->SetCertificateAndDatabase(request, &reply, "556000-0001"));
  EXPECT_EQ(reply,
            "ERROR: Tjänsten hittar inte databaskopplingen i registret och ingen klinik med organistationsnummer är "
            "vald.\rNär detta är gjort utför åtgärden igen.");
  EXPECT_EQ(LastOrgEntryNumber(), 0);

  harness_.context.organisationNumber = "556000-0001";
  harness_.context.clientConnectionString = "Provider=SQLOLEDB.1;Data Source=s;Initial Catalog=t";
  EXPECT_FALSE(module->SetCertificateAndDatabase(request, &reply, "556000-0001"));
  EXPECT_EQ(reply,
            "ERROR: Tjänsten hittar inte databaskopplingen i registret. Denna läggs upp automatiskt.\rUtför "
            "åtgärden igen!");

  // The client's retry finds the new entry.
  EXPECT_TRUE(module->SetCertificateAndDatabase(request, &reply, "556000-0001"));
  // The registered entry has no data-link file, so its connection string is what resolves.
  EXPECT_EQ(module->connectionString, "Provider=SQLOLEDB.1;Data Source=s;Initial Catalog=t");
  EXPECT_EQ(LastOrgEntryNumber(), 1);
}

TEST_F(DataModuleTest, AnEntryConnectsWithItsOwnStringWhateverTheRequestAdds) {
  WriteSetting("\\Organisation\\OrgNr1", "OrganisationsNr", "556000-0001");
  WriteSetting("\\Organisation\\OrgNr1\\Certifikat", "DefaultFKCertificate", "ABCDEF");
  // The shared database's string with Data Source and Initial Catalog added, so the entry names a
  // database a request's OLE DB string can match.
  const std::string configured = sharedDatabase->ConnectionString() + "Data Source=db;Initial Catalog=tand;";
  WriteSetting("\\Organisation\\OrgNr1\\DataProvider", "ConnectionString", configured);
  auto module = harness_.Module();
  std::string reply;

  // An OLE DB string of the same database chooses the entry; the entry's string connects.
  const std::optional<std::string> certificate = module->SetCertificateAndDatabase(
      "/Check_Patient,orgnr=556000-0001,connectionstring=Provider=SQLOLEDB.1;Data Source=DB;Initial Catalog=Tand",
      &reply, "5560000001");
  // The request differs from the entry in case (DB, Tand) and in the number's hyphen, yet chooses
  // entry 1.
  ASSERT_TRUE(certificate);
  EXPECT_EQ(module->connectionString, configured);
  EXPECT_EQ(*certificate, "ABCDEF");
  // The connect uses the entry's driver string and opens all four connections.
  ASSERT_TRUE(module->SetConnectionString(&reply)) << reply;
  for (Connection* database : {&module->database1, &module->database2, &module->database3, &module->database4}) {
    EXPECT_TRUE(database->Connected());
  }
  EXPECT_TRUE(module->DBConnectionExists("anything", &reply));

  // The driver string itself is accepted because the entry holds it as it is.
  ASSERT_TRUE(module->SetCertificateAndDatabase("/Check_Patient,orgnr=556000-0001,connectionstring=" + configured,
                                                &reply, "5560000001"));
  // The driver string passes the refusal because IsConfiguredConnectionString finds it in entry 1.
  EXPECT_EQ(module->connectionString, configured);
}

// A client's string may choose among the configured databases, never name a
// library or file for the driver manager to load, and never register one.
TEST_F(DataModuleTest, AStringThatNamesADriverOrFileIsRefusedUnlessAnEntryHoldsIt) {
  WriteSetting("\\Organisation\\OrgNr1", "OrganisationsNr", "556000-0001");  // no data link, no string
  harness_.context.organisationNumber = "556000-0001";
  // These include a Driver key after a valid OLE DB start and a driver string no entry holds; each
  // gets the refusal reply, leaves connectionString empty and adds no entry.
  const std::string refused[] = {
      "Driver=/tmp/probe.so;Data Source=;",
      "DSN=anything;Data Source=db;Initial Catalog=tand",
      "FILEDSN=/tmp/x.dsn;Data Source=db;Initial Catalog=tand",
      "Provider=SQLOLEDB.1;Data Source=db;Initial Catalog=tand;Driver=/tmp/probe.so",
      sharedDatabase->ConnectionString() + "Data Source=db;Initial Catalog=tand;",  // held by no entry
  };
  for (const std::string& connectionString : refused) {
    // The context holds the same string, so registration would use it if the refusal did not come
    // first.
    harness_.context.clientConnectionString = connectionString;
    auto module = harness_.Module();
    std::string reply;
    EXPECT_FALSE(module->SetCertificateAndDatabase(
        "/Check_Patient,orgnr=556000-0001,dbconnection=x,connectionstring=" + connectionString, &reply, "556000-0001"));
    EXPECT_TRUE(reply.starts_with("ERROR: Anslutningssträngen anger en drivrutin, en datakälla eller en fil")) << reply;
    EXPECT_EQ(module->connectionString, "");
  }
  EXPECT_EQ(LastOrgEntryNumber(), 1);
}

// One request has no connectionstring parameter and one a string without Provider; neither can be
// registered, so the reply gives the reason and no entry is written.
TEST_F(DataModuleTest, ARequestThatCannotBeRegisteredSaysWhyAndRegistersNothing) {
  harness_.context.organisationNumber = "556000-0001";
  const std::string requests[] = {
      "/Check_Patient,orgnr=556000-0001",                                                   // names no database
      "/Check_Patient,orgnr=556000-0001,connectionstring=Data Source=s;Initial Catalog=t",  // no provider
  };
  for (const std::string& request : requests) {
    // The context gets the string the request carries, empty for the first request.
    harness_.context.clientConnectionString = std::string(RequestConnectionString(request));
    auto module = harness_.Module();
    std::string reply;
    EXPECT_FALSE(module->SetCertificateAndDatabase(request, &reply, "556000-0001"));
    EXPECT_TRUE(
        reply.starts_with("ERROR: Tjänsten hittar inte databaskopplingen i registret och kan inte lägga upp "
                          "den automatiskt: "))
        << reply;
  }
  EXPECT_EQ(LastOrgEntryNumber(), 0);
}

TEST_F(DataModuleTest, AFailedConnectIsLoggedAndAnsweredWithoutThePassword) {
  auto module = harness_.Module();
  // The first string reaches the driver and fails on an unanswered port, with a braced password
  // containing a semicolon; the other two fail earlier, one lacking a server and one with the key
  // in capitals and spaces around the equals sign.
  const std::string failing[] = {
      "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=x;Uid=sa;Pwd={hemligt;1};",
      "Provider=SQLOLEDB.1;Password=hemligt;Initial Catalog=t",  // no server: refused before the driver
      "Provider=Jet;PASSWORD = hemligt",
  };
  for (const std::string& connectionString : failing) {
    module->connectionString = connectionString;
    std::string reply;
    EXPECT_FALSE(module->SetConnectionString(&reply));
    EXPECT_TRUE(reply.starts_with("ERROR: Det gick inte att ansluta till databasen!\r\r")) << reply;
    // The reply carries a reason after the prefix, not just the prefix.
    EXPECT_GT(reply.size(), std::string("ERROR: Det gick inte att ansluta till databasen!\r\r").size());
    EXPECT_EQ(reply.find("hemligt"), std::string::npos) << reply;
  }
  EXPECT_TRUE(harness_.Reported("0 - Error connecting to database; "));
  for (const std::string& report : harness_.Reports()) EXPECT_EQ(report.find("hemligt"), std::string::npos) << report;

  module->connectionString = "Provider=";  // and the command sent none
  // An entry without a data link and a command without a string of its own cannot connect either.
  EXPECT_FALSE(module->SetConnectionString(nullptr));

  // Only the string that reached the driver failed to open a session; the
  // others were refused before any connect.
  EXPECT_EQ(harness_.owner.reporting.Metrics().DatabaseConnectFailures().Value({}), 1u);
}

TEST_F(DataModuleTest, TheCertificateComesFromTheOrganisationNumber) {
  WriteSetting("\\Organisation\\OrgNr3", "OrganisationsNr", "556000-0003");
  WriteSetting("\\Organisation\\OrgNr3\\Certifikat", "DefaultFKCertificate", "C3");
  auto module = harness_.Module();
  std::string reply = "unchanged";
  EXPECT_FALSE(module->SetCertificateFromOrganisation(" - ", "", &reply));
  EXPECT_EQ(reply, "unchanged");
  EXPECT_EQ(module->SetCertificateFromOrganisation("556000-0003", "", &reply), "C3");
  EXPECT_FALSE(module->SetCertificateFromOrganisation("556000-0009 ", "", &reply));
  EXPECT_EQ(reply, "ERROR: Tjänsten hittar inte certifikat för organisationen 5560000009");
}

// The switch row is set to 1, a connected module's sessions go back to the pool, and the server
// then terminates every other backend of the database, waiting up to 5000 ms. The next module must
// still connect, read the switch on database4, use all four connections and commit a write, with
// no reports and no connect failures.
TEST_F(DataModuleTest, TheNextModuleWorksAfterTheServerEndedThePooledSessions) {
  sharedDatabase->Execute("INSERT INTO FIELDCOUNTERS VALUES ('Sirka', 'Bokforing_RT_Aktiv', 1)");
  harness_.Connected(*sharedDatabase)->database2.BeginTrans();  // its sessions wait in the pool, rolled back
  sharedDatabase->Execute(
      "SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity "
      "WHERE datname = current_database() AND pid <> pg_backend_pid()");

  auto next = harness_.Connected(*sharedDatabase);
  EXPECT_TRUE(next->postingSwitchedOn);  // read on database4 while connecting
  int id = 0;
  for (Connection* database : {&next->database1, &next->database2, &next->database3, &next->database4}) {
    // ++id names the connection whose statement threw.
    EXPECT_NO_THROW(RunStatement(*database, "SELECT COUNT(*) FROM FK", {})) << ++id;
  }
  Transaction work(next->database2);
  RunStatement(next->database2, "INSERT INTO FK (FKLOPNR) VALUES (902)", {});
  work.Commit();
  EXPECT_EQ(sharedDatabase->Scalar("SELECT COUNT(*) FROM FK WHERE FKLOPNR = 902"), "1");
  EXPECT_TRUE(harness_.Reports().empty());
  // Sessions replaced by fresh connects are no failures.
  EXPECT_EQ(harness_.owner.reporting.Metrics().DatabaseConnectFailures().Value({}), 0u);
  // The shared database outlives the test, so its rows are removed.
  sharedDatabase->Execute("DELETE FROM FK; DELETE FROM FIELDCOUNTERS");
}

}  // namespace
}  // namespace vardbro
