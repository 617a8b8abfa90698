#include "db/connect/organisation_entries.h"

#include <mutex>

#include "db/connect/connection_string.h"
#include "host/registry/settings.h"
#include "util/text.h"

namespace vardbro {

namespace {

constexpr std::string_view kOrganisationKey = "\\Organisation";
constexpr std::string_view kEntryPrefix = "OrgNr";
constexpr std::string_view kConnectionStringMarker = "connectionstring=";

std::string EntryOrgnr(int entry) { return CleanId(ReadOrgSetting(entry, "", "OrganisationsNr")); }

}  // namespace

std::optional<ResolvedOrganisation> ResolveOrganisation(std::string_view requestText, std::string_view orgnr,
                                                        const std::filesystem::path& dataLinkDirectory) {
  const std::string wanted = CleanId(orgnr);
  const size_t marker = requestText.find(kConnectionStringMarker);
  const std::string_view clientString =
      marker == std::string_view::npos ? std::string_view() : requestText.substr(marker + kConnectionStringMarker.size());
  const std::string requestIdentity = DatabaseIdentity(clientString);

  for (int entry = 1; entry <= kOrganisationEntries; ++entry) {
    const std::string entryOrgnr = EntryOrgnr(entry);
    const std::string udlString =
        UdlProviderString(ReadOrgSetting(entry, "\\DataProvider", "DefaultDataProvider"), dataLinkDirectory);
    std::string identity = DatabaseIdentity(udlString);
    bool byConnectionString = false;
    std::string entryString;
    if (identity != requestIdentity) {
      entryString = ReadOrgSetting(entry, "\\DataProvider", "ConnectionString");
      if (DatabaseIdentity(entryString) == requestIdentity) {
        identity = requestIdentity;
        byConnectionString = true;
      }
    }
    const bool numberFits = wanted.empty() ? !entryOrgnr.empty() : entryOrgnr == wanted;
    if (identity == requestIdentity && numberFits) {
      return ResolvedOrganisation{entry, byConnectionString ? entryString : udlString,
                                  ReadOrgSetting(entry, "\\Certifikat", "DefaultFKCertificate")};
    }
  }
  return std::nullopt;
}

std::optional<std::string> CertificateOfOrganisation(std::string_view orgnr) {
  const std::string wanted = ToUpperAscii(CleanId(orgnr));
  if (wanted.empty()) return std::nullopt;
  for (int entry = 1; entry <= kOrganisationEntries; ++entry) {
    if (ToUpperAscii(EntryOrgnr(entry)) == wanted) {
      return ReadOrgSetting(entry, "\\Certifikat", "DefaultFKCertificate");
    }
  }
  return std::nullopt;
}

int LastOrgEntryNumber() {
  int highest = 0;
  const std::string key = std::string(kProductKey) + std::string(kOrganisationKey);
  for (const std::string& name : RegSubkeyNames(RegistryRoot::LocalMachine, key)) {
    if (name.size() <= kEntryPrefix.size() || !IEquals(name.substr(0, kEntryPrefix.size()), kEntryPrefix)) continue;
    if (const auto number = ParseInteger(std::string_view(name).substr(kEntryPrefix.size())); number && *number > highest) {
      highest = *number;
    }
  }
  return highest;
}

int AddOrgEntry(std::string_view orgnr, std::string_view connectionString) {
  // Two commands of this process that miss at the same moment get two entries
  // rather than one entry written twice.
  static std::mutex adding;
  std::lock_guard lock(adding);
  const int entry = LastOrgEntryNumber() + 1;
  const std::string key = std::string(kOrganisationKey) + "\\" + std::string(kEntryPrefix) + std::to_string(entry);
  WriteSetting(key, "OrganisationsNr", orgnr);
  WriteSetting(key, "CheckVemla", "1");
  WriteSetting(key + "\\DataProvider", "ConnectionString", connectionString);
  return entry;
}

}  // namespace vardbro
