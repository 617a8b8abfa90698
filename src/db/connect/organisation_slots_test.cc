/*
 * Tests reading organisation slots from the registry and connecting data modules through them to
 * the suite's upgraded shared database. Slots are written under the value names
 * ReadOrganisationSlot reads, and each connect is checked on the context it fills and on all four
 * connections.
 */
#include "db/connect/organisation_slots.h"

#include <gtest/gtest.h>

#include "host/registry/settings.h"
#include "support/data_module_harness.h"

namespace vardbro {
namespace {

void Slot(int number, const std::string& orgnr, const std::string& udl, const std::string& connectionString,
          const std::string& certificate) {
  const std::string key = "\\Organisation\\OrgNr" + std::to_string(number);
  WriteSetting(key, "OrganisationsNr", orgnr);
  WriteSetting(key + "\\DataProvider", "DefaultDataProvider", udl);
  WriteSetting(key + "\\DataProvider", "ConnectionString", connectionString);
  WriteSetting(key + "\\Certifikat", "DefaultFKCertificate", certificate);
}

// The base suite supplies sharedDatabase, the database the connect test reaches.
class OrganisationSlotTest : public testing::UpgradedDatabaseSuite {
 protected:
  testing::DataModuleHarness harness_;
};

// Slot 1's .udl is named with a Windows directory, yet the file in the data-link directory is
// read; slot 2's missing file gives "Provider=" and its blank string counts as no database; slot
// kBatchOrganisationSlots was never written and reads as empty.
TEST_F(OrganisationSlotTest, ASlotIsReadWithItsDataLinkConnectionStringAndCertificate) {
  harness_.WriteDataLink("klinik.udl", "Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=Tand");
  Slot(1, "556000-0001", "C:\\Data Links\\klinik.udl", "Provider=SQLOLEDB.1;Data Source=srv2", "0A1B");
  Slot(2, "556000-0002", "missing.udl", "  ", "");

  const OrganisationSlot first = ReadOrganisationSlot(1, harness_.owner.dataLinkDirectory);
  EXPECT_EQ(first.number, 1);
  EXPECT_EQ(first.orgnr, "556000-0001");
  EXPECT_EQ(first.dataLinkString, "Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=Tand");
  EXPECT_EQ(first.connectionString, "Provider=SQLOLEDB.1;Data Source=srv2");
  EXPECT_EQ(first.certificate, "0A1B");
  EXPECT_TRUE(SlotNamesADatabase(first));

  const OrganisationSlot second = ReadOrganisationSlot(2, harness_.owner.dataLinkDirectory);
  EXPECT_EQ(second.dataLinkString, "Provider=");
  EXPECT_FALSE(SlotNamesADatabase(second));  // neither a data link nor a connection string
  const OrganisationSlot empty = ReadOrganisationSlot(kBatchOrganisationSlots, harness_.owner.dataLinkDirectory);
  EXPECT_EQ(empty.orgnr, "");
  EXPECT_FALSE(SlotNamesADatabase(empty));
}

TEST_F(OrganisationSlotTest, ASlotConnectsThroughItsDataLinkOrElseItsConnectionString) {
  // The file holds the shared database's own string behind an OLE DB Provider key, so slot 3
  // connects through its data link while slot 4, with no file, connects through its connection
  // string.
  harness_.WriteDataLink("klinik.udl", "Provider=MSDASQL.1;" + sharedDatabase->ConnectionString());
  Slot(3, "556000-0003", "klinik.udl", "", "C3");
  Slot(4, "556000-0004", "", sharedDatabase->ConnectionString(), "C4");
  Slot(5, "556000-0005", "", "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=x;", "C5");

  for (const int number : {3, 4}) {
    // Prefilled with "left over" so the checks below show the connect overwrites both values, slot
    // 3's client string with its empty one.
    CommandContext context{"left over", "left over", "", "", 0};
    DataModule module(harness_.owner, context);
    std::string reply;
    ASSERT_TRUE(ConnectOrganisationSlot(module, ReadOrganisationSlot(number, harness_.owner.dataLinkDirectory), &reply))
        << number << " " << reply;
    EXPECT_EQ(context.organisationNumber, "556000-000" + std::to_string(number));
    EXPECT_EQ(context.clientConnectionString, number == 3 ? "" : sharedDatabase->ConnectionString());
    for (Connection* database : {&module.database1, &module.database2, &module.database3, &module.database4}) {
      EXPECT_TRUE(database->Connected()) << number;
    }
  }

  CommandContext context;
  DataModule module(harness_.owner, context);
  std::string reply;
  // Slot 5 points at port 1 on the local host, where the connect fails with the connect error
  // reply.
  EXPECT_FALSE(ConnectOrganisationSlot(module, ReadOrganisationSlot(5, harness_.owner.dataLinkDirectory), &reply));
  EXPECT_TRUE(reply.starts_with("ERROR: Det gick inte att ansluta till databasen!")) << reply;
  // Slot 6 was never written, so it has "Provider=" and an empty connection string and cannot
  // connect; no reply is passed.
  EXPECT_FALSE(ConnectOrganisationSlot(module, ReadOrganisationSlot(6, harness_.owner.dataLinkDirectory)));
}

}  // namespace
}  // namespace vardbro
