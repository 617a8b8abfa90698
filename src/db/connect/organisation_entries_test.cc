#include "db/connect/organisation_entries.h"

#include <gtest/gtest.h>

#include "db/connect/connection_string.h"
#include "host/registry/settings.h"
#include "support/data_module_harness.h"

namespace vardbro {
namespace {

constexpr const char* kTand = "Provider=SQLOLEDB.1;Initial Catalog=Tand;Data Source=srv\\sql2012";
constexpr const char* kOther = "Provider=SQLOLEDB.1;Initial Catalog=Annan;Data Source=srv\\sql2012";

void Entry(int number, const char* orgnr, const char* udl, const char* connectionString, const char* certificate) {
  const std::string key = "\\Organisation\\OrgNr" + std::to_string(number);
  WriteSetting(key, "OrganisationsNr", orgnr);
  WriteSetting(key + "\\DataProvider", "DefaultDataProvider", udl);
  WriteSetting(key + "\\DataProvider", "ConnectionString", connectionString);
  WriteSetting(key + "\\Certifikat", "DefaultFKCertificate", certificate);
}

std::string Request(const std::string& connectionString) {
  return "/Submit_Claim_Kundkorg,orgnr=x,kundkorgnr=1,connectionstring=" + connectionString;
}

class OrganisationTest : public ::testing::Test {
 protected:
  testing::DataModuleHarness harness_;
  std::filesystem::path links_ = harness_.owner.dataLinkDirectory;
};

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
  const Case cases[] = {
      {Request(kTand), "5560000002", 2, tandUdl},
      {Request(kTand), "556000-0001", 1, kTand},
      {Request(kTand), "556000-0003", 3, tandUdl},
      {Request("Provider=SQLOLEDB.1;Data Source=SRV/SQL2012;Initial Catalog=TAND"), " 556000-0002", 2, tandUdl},
      {Request(kTand), "", 1, kTand},
      {"/Check_Connection,orgnr=x", "556000-0004", 4, "Provider=SQLOLEDB.1"},
      // An empty ConnectionString value names no database either.
      {"/Check_Connection,orgnr=x", "556000-0002", 2, ""},
      {Request(kOther), "556000-0003", 3, kOther},
      {Request(kTand), "556000-0101", 0, ""},
  };
  for (const Case& c : cases) {
    const auto resolved = ResolveOrganisation(c.request, c.orgnr, links_);
    ASSERT_EQ(resolved.has_value(), c.entry != 0) << c.request << " " << c.orgnr;
    if (!resolved) continue;
    EXPECT_EQ(resolved->entry, c.entry) << c.request << " " << c.orgnr;
    EXPECT_EQ(resolved->connectionString, c.connectionString) << c.request << " " << c.orgnr;
    EXPECT_EQ(resolved->certificate, "cert" + std::to_string(c.entry));
  }
  EXPECT_EQ(tandUdl, kTand);
}

TEST_F(OrganisationTest, AMissingDataLinkFileGivesTheBareProvider) {
  EXPECT_EQ(UdlProviderString("missing.udl", links_), "Provider=");
  EXPECT_EQ(UdlProviderString("", links_), "Provider=");
  harness_.WriteDataLink("noprovider.udl", "Data Source=x");
  EXPECT_EQ(UdlProviderString("noprovider.udl", links_), "Provider=");
}

TEST_F(OrganisationTest, CertificatesAreFoundByOrganisationNumberAlone) {
  Entry(1, "556000-0001", "", "", "cert1");
  Entry(2, "abc-1", "", "", "cert2");
  EXPECT_EQ(CertificateOfOrganisation(" 5560000001"), "cert1");
  EXPECT_EQ(CertificateOfOrganisation("ABC1"), "cert2");
  EXPECT_FALSE(CertificateOfOrganisation("556000-9999"));
  EXPECT_FALSE(CertificateOfOrganisation(" - "));
}

TEST_F(OrganisationTest, ANewEntryIsNumberedAfterTheHighestExistingOne) {
  EXPECT_EQ(LastOrgEntryNumber(), 0);
  for (int i = 1; i <= 12; ++i) Entry(i, "1", "", "", "");
  // A key without a number of its own and a subkey whose parent has no values.
  WriteSetting("\\Organisation\\OrgNrX", "OrganisationsNr", "2");
  WriteSetting("\\Organisation\\OrgNr9\\DataProvider", "ConnectionString", "x");
  EXPECT_EQ(AddOrgEntry("556000-0013", "Provider=SQLOLEDB.1;Data Source=srv"), 13);
  EXPECT_EQ(ReadOrgSetting(13, "", "OrganisationsNr"), "556000-0013");
  EXPECT_EQ(ReadOrgSetting(13, "", "CheckVemla"), "1");
  EXPECT_EQ(ReadOrgSetting(13, "\\DataProvider", "ConnectionString"), "Provider=SQLOLEDB.1;Data Source=srv");
  WriteSetting("\\Organisation\\OrgNr150", "OrganisationsNr", "3");
  EXPECT_EQ(LastOrgEntryNumber(), 150);
}

}  // namespace
}  // namespace vardbro
