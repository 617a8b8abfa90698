#pragma once

#include <filesystem>
#include <string>

#include "db/data_module.h"
#include "db/schema/schema_check_result.h"

// The organisation slots that batch runs (the fetch loop, the claim-head
// retry, the daily runs) and check-db connect without a client's command:
// \Organisation\OrgNr1 … OrgNr10 of the registry.
namespace vardbro {

inline constexpr int kBatchOrganisationSlots = 10;

struct OrganisationSlot {
  int number = 0;
  std::string orgnr;                 // OrganisationsNr, as stored
  std::string dataLinkString;        // UdlProviderString of \DataProvider DefaultDataProvider
  std::string connectionString;      // \DataProvider ConnectionString
  std::string certificate;           // \Certifikat DefaultFKCertificate
  bool importsPatientLists = false;  // CheckVemla = 1: the external patient lists are read
};

// The slot's values from the process registry; a data link named without a
// usable file gives "Provider=".
OrganisationSlot ReadOrganisationSlot(int number, const std::filesystem::path& dataLinkDirectory);

// Whether the slot names a database: a usable data-link file, or a connection
// string.
bool SlotNamesADatabase(const OrganisationSlot& slot);

// Connects the module as a batch run does: the module's context gets the
// slot's organisation number and, as clientConnectionString, its connection string
// (what SetConnectionString connects with when the data link gives only
// "Provider="); connectionString := the data-link string; then
// SetConnectionString(reply, mode). The slot's certificate is the caller's to
// take for its exchanges.
bool ConnectOrganisationSlot(DataModule& dm, const OrganisationSlot& slot, std::string* reply = nullptr,
                             SchemaCheckMode mode = SchemaCheckMode::OncePerDatabase);

}  // namespace vardbro
