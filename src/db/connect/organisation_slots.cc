/*
 * Reads one numbered organisation entry from the registry into an OrganisationSlot, tells whether
 * it names a database, and connects a DataModule from it. ConnectOrganisationSlot puts the slot
 * into the module's context and connectionString, then leaves the connect to SetConnectionString.
 */
#include "db/connect/organisation_slots.h"

#include "db/connect/connection_string.h"
#include "host/registry/settings.h"
#include "util/text.h"

namespace vardbro {

OrganisationSlot ReadOrganisationSlot(int number, const std::filesystem::path& dataLinkDirectory) {
  return OrganisationSlot{
      number,
      ReadOrgSetting(number, "", "OrganisationsNr"),
      UdlProviderString(ReadOrgSetting(number, "\\DataProvider", "DefaultDataProvider"), dataLinkDirectory),
      ReadOrgSetting(number, "\\DataProvider", "ConnectionString"),
      ReadOrgSetting(number, "\\Certifikat", "DefaultFKCertificate"),
      Trim(ReadOrgSetting(number, "", "CheckVemla")) == "1"};
}

bool SlotNamesADatabase(const OrganisationSlot& slot) {
  // "Provider=" is what UdlProviderString gives when no usable file is named, so it counts as no
  // data link; a connection string of only spaces counts as none.
  return slot.dataLinkString != "Provider=" || !Trim(slot.connectionString).empty();
}

bool ConnectOrganisationSlot(DataModule& dm, const OrganisationSlot& slot, std::string* reply, SchemaCheckMode mode) {
  CommandContext& context = dm.Context();
  // The context is filled before the connect because SetConnectionString uses
  // clientConnectionString in place of a "Provider=" data link.
  context.organisationNumber = slot.orgnr;
  context.clientConnectionString = slot.connectionString;
  dm.connectionString = slot.dataLinkString;
  return dm.SetConnectionString(reply, mode);
}

}  // namespace vardbro
