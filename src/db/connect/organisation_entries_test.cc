/*
 * Tests how registry organisation entries are matched to a client's request, how data-link files
 * are read, how certificates are found by organisation number alone, and how new entries are added
 * and numbered. The tests write \Organisation\OrgNr<n> keys through WriteSetting and .udl files
 * through the harness, then call the functions directly, so every expectation follows from values
 * written in that test. The cases show that organisation numbers compare after dropping spaces and
 * hyphens, and that a database's identity ignores key order, letter case and slash direction.
 */
#include "db/connect/organisation_entries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "db/connect/connection_string.h"
#include "host/registry/settings.h"
#include "support/data_module_harness.h"

namespace vardbro {
namespace {

// Two OLE DB strings for the same server that differ only in Initial Catalog, so they name two
// databases.
constexpr const char* kTand = "Provider=SQLOLEDB.1;Initial Catalog=Tand;Data Source=srv\\sql2012";
constexpr const char* kOther = "Provider=SQLOLEDB.1;Initial Catalog=Annan;Data Source=srv\\sql2012";

// Writes the four values of one entry under the names ReadOrganisationSlot reads: the number on
// the entry key, the data-link file and connection string under \DataProvider, and the certificate
// under \Certifikat.
void Entry(int number, const char* orgnr, const char* udl, const char* connectionString, const char* certificate) {
  const std::string key = "\\Organisation\\OrgNr" + std::to_string(number);
  WriteSetting(key, "OrganisationsNr", orgnr);
  WriteSetting(key + "\\DataProvider", "DefaultDataProvider", udl);
  WriteSetting(key + "\\DataProvider", "ConnectionString", connectionString);
  WriteSetting(key + "\\Certifikat", "DefaultFKCertificate", certificate);
}

// Builds a command text whose connectionstring parameter carries the client's string, the form
// ResolveOrganisation takes the requested database from.
std::string Request(const std::string& connectionString) {
  return "/Submit_Claim_Kundkorg,orgnr=x,kundkorgnr=1,connectionstring=" + connectionString;
}

class OrganisationTest : public ::testing::Test {
 protected:
  testing::DataModuleHarness harness_;
  // Declared after harness_, so it is initialised only once the harness exists; .udl names without
  // a directory are looked up here.
  std::filesystem::path links_ = harness_.owner.dataLinkDirectory;
};

// Entry 2's .udl is named with a full Windows directory, yet the file in links_ is read, and entry
// 3's number has spaces and no hyphens; both still match.
TEST_F(OrganisationTest, TheEntryIsChosenByDatabaseIdentityAndOrganisationNumber) {
  harness_.WriteDataLink("tand.udl", kTand);
  harness_.WriteDataLink("bare.udl", "Provider=SQLOLEDB.1");
  // 1: the right database only through its ConnectionString, another number.
  Entry(1, "556000-0001", "", kTand, "cert1");
  // 2: the right database through its .udl file (a Windows path), the right number.
  Entry(2, "556000-0002", "C:\\Program Files\\Common Files\\System\\Ole DB\\Data Links\\tand.udl", "", "cert2");
  // 3: the same database, a third number.
  Entry(3, " 5560000003 ", "tand.udl", kOther, "cert3");
  // 4: neither file nor string name a database.
  Entry(4, "556000-0004", "bare.udl", "Provider=SQLOLEDB.1", "cert4");
  // 101: never read.
  Entry(101, "556000-0101", "tand.udl", "", "cert101");

  struct Case {
    std::string request;
    std::string orgnr;
    int entry;  // 0: none
    std::string connectionString;
  };
  const std::string tandUdl = UdlProviderString("tand.udl", links_);
  // Traced: with kTand and "5560000002", entry 2 matches through its file and resolves to the
  // file's string; entry 1 matches through its ConnectionString and resolves to that; entry 3
  // holds both and resolves to whichever names the requested database, tandUdl for Tand and kOther
  // for Annan. An empty orgnr gives entry 1, the lowest of the three entries naming Tand. Entry
  // 101 lies outside the entries scanned, so its number finds nothing.
  const Case cases[] = {
      {Request(kTand), "5560000002", 2, tandUdl},
      {Request(kTand), "556000-0001", 1, kTand},
      {Request(kTand), "556000-0003", 3, tandUdl},
      {Request("Provider=SQLOLEDB.1;Data Source=SRV/SQL2012;Initial Catalog=TAND"), " 556000-0002", 2, tandUdl},
      {Request(kTand), "", 1, kTand},
      // A request that names no database matches no entry, not even one
      // that names none either (entry 4) and would connect with the
      // client's own string.
      {"/Check_Connection,orgnr=x", "556000-0004", 0, ""},
      {"/Check_Connection,orgnr=x", "556000-0002", 0, ""},
      {Request("Driver=/tmp/probe.so;Data Source=;"), "556000-0004", 0, ""},
      {Request("Provider=SQLOLEDB.1;Data Source= ;Initial Catalog="), "556000-0004", 0, ""},
      {Request(kOther), "556000-0003", 3, kOther},
      {Request(kTand), "556000-0101", 0, ""},
  };
  // ASSERT stops at the first case whose presence differs, since the field checks below would read
  // an empty optional.
  for (const Case& c : cases) {
    const auto resolved = ResolveOrganisation(c.request, c.orgnr, links_);
    ASSERT_EQ(resolved.has_value(), c.entry != 0) << c.request << " " << c.orgnr;
    if (!resolved) continue;
    EXPECT_EQ(resolved->entry, c.entry) << c.request << " " << c.orgnr;
    EXPECT_EQ(resolved->connectionString, c.connectionString) << c.request << " " << c.orgnr;
    // Each certificate was written as "cert" plus its entry number, so this shows the certificate
    // came from the same entry.
    EXPECT_EQ(resolved->certificate, "cert" + std::to_string(c.entry));
  }
  // Reading a .udl gives its provider string exactly as the file holds it.
  EXPECT_EQ(tandUdl, kTand);
}

// A missing file, an empty name and a file without a Provider key all give "Provider=", the value
// SetConnectionString replaces with the client's own string.
TEST_F(OrganisationTest, AMissingDataLinkFileGivesTheBareProvider) {
  EXPECT_EQ(UdlProviderString("missing.udl", links_), "Provider=");
  EXPECT_EQ(UdlProviderString("", links_), "Provider=");
  harness_.WriteDataLink("noprovider.udl", "Data Source=x");
  EXPECT_EQ(UdlProviderString("noprovider.udl", links_), "Provider=");
}

// " 5560000001" finds "556000-0001" and "ABC1" finds "abc-1", so spaces and hyphens are dropped
// and letter case is ignored; " - " cleans to nothing and finds no certificate.
TEST_F(OrganisationTest, CertificatesAreFoundByOrganisationNumberAlone) {
  Entry(1, "556000-0001", "", "", "cert1");
  Entry(2, "abc-1", "", "", "cert2");
  EXPECT_EQ(CertificateOfOrganisation(" 5560000001"), "cert1");
  EXPECT_EQ(CertificateOfOrganisation("ABC1"), "cert2");
  EXPECT_FALSE(CertificateOfOrganisation("556000-9999"));
  EXPECT_FALSE(CertificateOfOrganisation(" - "));
}

// Entries 1 to 12 all hold "1" as their number, so "556000-0013" is a new organisation and gets
// 13, one above the highest number.
TEST_F(OrganisationTest, ANewEntryIsNumberedAfterTheHighestExistingOne) {
  EXPECT_EQ(LastOrgEntryNumber(), 0);
  for (int i = 1; i <= 12; ++i) Entry(i, "1", "", "", "");
  // A key without a number of its own and a subkey whose parent has no values.
  WriteSetting("\\Organisation\\OrgNrX", "OrganisationsNr", "2");
  WriteSetting("\\Organisation\\OrgNr9\\DataProvider", "ConnectionString", "x");
  const OrgEntryRegistration added = AddOrgEntry("556000-0013", "Provider=SQLOLEDB.1;Data Source=srv");
  EXPECT_EQ(added.outcome, OrgEntryRegistration::Outcome::Added);
  EXPECT_EQ(added.entry, 13);
  EXPECT_EQ(ReadOrgSetting(13, "", "OrganisationsNr"), "556000-0013");
  // A new entry is written with CheckVemla "1", which ReadOrganisationSlot reads as
  // importsPatientLists.
  EXPECT_EQ(ReadOrgSetting(13, "", "CheckVemla"), "1");
  EXPECT_EQ(ReadOrgSetting(13, "\\DataProvider", "ConnectionString"), "Provider=SQLOLEDB.1;Data Source=srv");
  WriteSetting("\\Organisation\\OrgNr150", "OrganisationsNr", "3");
  // The highest number found, 150, is reported, not how many entries exist.
  EXPECT_EQ(LastOrgEntryNumber(), 150);
}

// Every refused pair is answered NotRegistrable and writes nothing: strings naming a driver, DSN
// or file, a line break in either value, an empty string, one without Data Source, one lengthened
// by over a thousand characters, and numbers that clean to nothing or are two thousand digits
// long.
TEST_F(OrganisationTest, OnlyAnOleDbStringForSqlServerIsRegisteredAndNeverAboveTheLastEntryRead) {
  using Outcome = OrgEntryRegistration::Outcome;
  const std::string tooLong = std::string(kTand) + ";Application Name=" + std::string(1100, 'a');
  const std::pair<std::string, std::string> refused[] = {
      {"556000-0001", "Driver=/tmp/probe.so;Data Source=x;Initial Catalog=y"},
      {"556000-0001", "DSN=klinik;Data Source=x;Initial Catalog=y"},
      {"556000-0001", "FILEDSN=/tmp/x.dsn;Data Source=x"},
      {"556000-0001", "Provider=SQLOLEDB.1;Data Source=x\nInitial Catalog=y"},
      {"556000-0001", ""},
      {"556000-0001", "Provider=SQLOLEDB.1;Initial Catalog=y"},
      {"556000-0001", tooLong},
      {" - ", kTand},
      {std::string(2000, '5'), kTand},
      {"556000\n0001", kTand},
  };
  for (const auto& [orgnr, connectionString] : refused) {
    EXPECT_EQ(AddOrgEntry(orgnr, connectionString).outcome, Outcome::NotRegistrable) << connectionString;
  }
  EXPECT_EQ(LastOrgEntryNumber(), 0);

  // With an entry at kOrganisationEntries the next number would pass the last one, so the add
  // fails with NoFreeEntry and a reason although every lower number is free.
  Entry(kOrganisationEntries, "556000-0100", "", "", "");
  const OrgEntryRegistration full = AddOrgEntry("556000-0001", kTand);
  EXPECT_EQ(full.outcome, Outcome::NoFreeEntry);
  EXPECT_FALSE(full.why.empty());
  EXPECT_EQ(LastOrgEntryNumber(), kOrganisationEntries);
}

// Clients retry at once, often several at a time: the same organisation and
// database must come out as one entry, however the commands interleave.
TEST_F(OrganisationTest, ConcurrentRegistrationsOfOneOrganisationMakeOneEntry) {
  using Outcome = OrgEntryRegistration::Outcome;
  // Eight threads race on one organisation written two ways: even threads use " 5560000001" and a
  // string with keys in another order and upper-case values, odd threads the plain forms; exactly
  // one adds entry 1 and the other seven get AlreadyThere.
  constexpr int kCommands = 8;
  std::vector<OrgEntryRegistration> results(kCommands);
  std::vector<std::thread> commands;
  for (int i = 0; i < kCommands; ++i) {
    commands.emplace_back([&results, i] {
      // The same database, written as differently as clients write it.
      results[static_cast<size_t>(i)] =
          AddOrgEntry(i % 2 ? "556000-0001" : " 5560000001",
                      i % 2 ? kTand : "Provider=SQLOLEDB.1;Data Source=SRV\\SQL2012;Initial Catalog=TAND");
    });
  }
  for (std::thread& command : commands) command.join();
  // ranges::count projects each result onto its outcome.
  EXPECT_EQ(std::ranges::count(results, Outcome::Added, &OrgEntryRegistration::outcome), 1);
  EXPECT_EQ(std::ranges::count(results, Outcome::AlreadyThere, &OrgEntryRegistration::outcome), kCommands - 1);
  for (const OrgEntryRegistration& result : results) EXPECT_EQ(result.entry, 1);
  // No racing thread wrote a second entry.
  EXPECT_EQ(LastOrgEntryNumber(), 1);

  // Another organisation on the same database is an entry of its own.
  EXPECT_EQ(AddOrgEntry("556000-0002", kTand).entry, 2);
}

// A string counts as configured only when, trimmed of surrounding spaces, it equals an entry's
// ConnectionString or the string read from an entry's .udl character for character: a lowercase
// key, a dropped final semicolon or the DSN without the file's Provider part fail, and so does an
// empty string.
TEST_F(OrganisationTest, AConfiguredStringIsOneThatAnEntryHoldsAsItIs) {
  harness_.WriteDataLink("klinik.udl", "Provider=MSDASQL.1;DSN=klinik");
  Entry(1, "556000-0001", "", "Driver={PostgreSQL Unicode};Server=db;Database=tand;", "");
  Entry(2, "556000-0002", "klinik.udl", "", "");
  const std::pair<const char*, bool> cases[] = {
      {"Driver={PostgreSQL Unicode};Server=db;Database=tand;", true},
      {"  Driver={PostgreSQL Unicode};Server=db;Database=tand; ", true},
      {"Provider=MSDASQL.1;DSN=klinik", true},
      {"driver={PostgreSQL Unicode};Server=db;Database=tand;", false},
      {"Driver={PostgreSQL Unicode};Server=db;Database=tand", false},
      {"DSN=klinik", false},
      {"", false},
  };
  for (const auto& [text, configured] : cases) {
    EXPECT_EQ(IsConfiguredConnectionString(text, links_), configured) << text;
  }
}

}  // namespace
}  // namespace vardbro
