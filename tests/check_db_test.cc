/*
 * Runs the real vardbro executable's check-db command as a child process and checks its exit code
 * and output against a registry file the fixture writes in a temporary directory. Slot adds one
 * organisation slot to the registry text the fixture keeps and rewrites the whole file, so every
 * Slot call a test needs must come before the CheckDb it affects. CheckDb always puts the
 * fixture's registry file first and then the test's own arguments. The three tests cover a fresh
 * database that is upgraded and then reported current, the demo clinic, and the failures: no
 * connection and bad arguments.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "support/data_module_harness.h"
#include "support/program.h"
#include "support/temp_dir.h"
#include "support/test_database.h"

namespace vardbro::testing {
namespace {

using namespace std::chrono_literals;

// The result of one run: the process exit code (-1 if it did not exit in time) and everything it
// wrote to stdout and stderr.
struct Outcome {
  int exitCode;
  std::string out;
  std::string err;
};

class CheckDbTest : public ::testing::Test {
 protected:
  Outcome CheckDb(const std::vector<std::string>& arguments) {
    // The registry option goes first so that every run reads the fixture's file, whatever
    // arguments the test adds after it.
    std::vector<std::string> all = {"--registry", (dir_ / "vardbro.reg").string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // TMPDIR and the working directory both point into the test's temporary directory, so anything
    // the program writes stays there.
    Program program(VARDBRO_EXECUTABLE, all, {{"TMPDIR", dir_.Path().string()}}, dir_.Path());
    const auto exitCode = program.WaitForExit(60s);
    // If the program has not exited within 60 s, value_or gives -1, which no test expects, so a
    // hung run fails instead of passing.
    return {exitCode.value_or(-1), program.Stdout(), program.Stderr()};
  }
  void Slot(int number, const std::string& orgnr, const std::string& connectionString) {
    // Writes two keys for each slot in .reg syntax with CRLF line ends: the organisation key with
    // OrganisationsNr, and its DataProvider subkey with ConnectionString. For example, Slot(2,
    // ...) adds keys ending in OrgNr2 and OrgNr2\DataProvider.
    registry_ += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvida\\Vardbro\\Organisation\\OrgNr" + std::to_string(number) +
                 "]\r\n\"OrganisationsNr\"=\"" + orgnr + "\"\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvida\\Vardbro\\" +
                 "Organisation\\OrgNr" + std::to_string(number) + "\\DataProvider]\r\n\"ConnectionString\"=\"" +
                 connectionString + "\"\r\n";
    // The header is written again with every slot added so far, so two Slot calls in one test
    // leave both slots in the file.
    WriteFile(dir_ / "vardbro.reg", "Windows Registry Editor Version 5.00\r\n\r\n" + registry_);
  }

  TempDir dir_;
  std::string registry_;
};

TEST_F(CheckDbTest, UpgradesAFreshDatabaseAndThenReportsItCurrent) {
  TestDatabase database;
  Slot(2, "556000-0002", database.ConnectionString());

  // With --org 2 on an empty database the first run must change the schema, create FKMESSAGES and
  // the four indexes, and print the password as "***".
  const Outcome first = CheckDb({"check-db", "--org", "2"});
  EXPECT_EQ(first.exitCode, 0) << first.out << first.err;
  EXPECT_NE(first.out.find("Organisation slot 2 (organisation number 556000-0002)"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("schema: changed"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("created FKMESSAGES"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("Pwd=***"), std::string::npos) << first.out;
  for (const char* index : {"FK: index on REQUESTID", "FK: index on QUICKREQUESTCOUNT", "FKSVAR: index on REQUESTID",
                            "CLAIMHEAD: index on PROCESSEDCOUNT"}) {
    EXPECT_NE(first.out.find(index), std::string::npos) << index << "\n" << first.out;
  }
  // string_agg orders the names, so the comparison holds only if all four indexes really exist in
  // the database; a missing one drops out of the list.
  EXPECT_EQ(database.Scalar("SELECT string_agg(indexname, ',' ORDER BY indexname) FROM pg_indexes WHERE indexname "
                            "IN ('ix_fk_requestid', 'ix_fk_quickrequestcount', 'ix_fksvar_requestid', "
                            "'ix_claimhead_processedcount')"),
            "ix_claimhead_processedcount,ix_fk_quickrequestcount,ix_fk_requestid,ix_fksvar_requestid");

  // Without --org every slot is checked; since the first run left nothing to do, no "index on"
  // line may appear.
  const Outcome second = CheckDb({"check-db"});
  EXPECT_EQ(second.exitCode, 0) << second.out << second.err;
  EXPECT_NE(second.out.find("schema: up to date, nothing changed"), std::string::npos) << second.out;
  EXPECT_EQ(second.out.find("index on"), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("bookkeeping (Sirka Bokforing_RT_Aktiv = 1): off"), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("table FKKOPPLINGAR: present"), std::string::npos) << second.out;
}

TEST_F(CheckDbTest, TheDemoClinicIsCurrentWithItsBookkeepingOn) {
  auto database = DemoClinicDatabase();
  Slot(1, "556677-8899", database->ConnectionString());

  const Outcome outcome = CheckDb({"check-db"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.out << outcome.err;
  EXPECT_NE(outcome.out.find("schema: up to date, nothing changed"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("bookkeeping (Sirka Bokforing_RT_Aktiv = 1): on"), std::string::npos) << outcome.out;
}

TEST_F(CheckDbTest, AnUnreachableDatabaseOrABadArgumentFails) {
  // Nothing listens on port 1, so the connection fails; the password "secret" is then checked
  // never to reach the output.
  Slot(1, "556000-0001", "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=x;Pwd=secret;");
  const Outcome unreachable = CheckDb({"check-db"});
  EXPECT_EQ(unreachable.exitCode, 1);
  EXPECT_NE(unreachable.out.find("could not connect: ERROR: Det gick inte att ansluta till databasen!"),
            std::string::npos)
      << unreachable.out;
  EXPECT_EQ(unreachable.out.find("secret"), std::string::npos);

  // Slot 101 is refused as an argument with exit code 2, while 7 parses but has no registry entry
  // and fails with exit code 1.
  EXPECT_EQ(CheckDb({"check-db", "--org", "101"}).exitCode, 2);
  EXPECT_EQ(CheckDb({"check-db", "--org", "7"}).exitCode, 1);  // names no database
  const Outcome help = CheckDb({"check-db", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("vardbro [--registry FILE] check-db [--org N]"), std::string::npos);
}

}  // namespace
}  // namespace vardbro::testing
