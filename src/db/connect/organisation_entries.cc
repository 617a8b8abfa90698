/*
 * Maps organisation numbers and client connection strings onto the numbered organisation entries
 * of the settings. The lookups read entries 1 to kOrganisationEntries one at a time through
 * ReadOrgSetting and compare them either as exact text or by DatabaseIdentity. AddOrgEntry instead
 * scans every key inside a single ProcessRegistry().Update callback, so its search for duplicates,
 * its choice of the next number and its write all see the same data. LastOrgEntryNumber reads
 * subkey names of the machine registry directly. Entries are known by number only, and nothing is
 * cached.
 */
#include "db/connect/organisation_entries.h"

#include <algorithm>

#include "db/connect/connection_string.h"
#include "db/connect/connection_string_safety.h"
#include "host/registry/registry_data.h"
#include "host/registry/settings.h"
#include "util/text.h"

namespace vardbro {

namespace {

constexpr std::string_view kOrganisationKey = "\\Organisation";
constexpr std::string_view kEntryPrefix = "OrgNr";
constexpr std::string_view kConnectionStringMarker = "connectionstring=";
// What a setting reads at most (UTF-16 units); a longer text would not read
// back as it was registered.
constexpr size_t kReadableCharacters = 1024;

std::string EntryOrgnr(int entry) { return CleanId(ReadOrgSetting(entry, "", "OrganisationsNr")); }

std::string EntryDataLinkString(int entry, const std::filesystem::path& dataLinkDirectory) {
  return UdlProviderString(ReadOrgSetting(entry, "\\DataProvider", "DefaultDataProvider"), dataLinkDirectory);
}

// The entry number of a key name "OrgNr<n>"; nullopt for any other name.
std::optional<int> EntryNumberOf(std::string_view name) {
  // The name must be longer than "OrgNr", so "OrgNr" alone gives nullopt; the prefix is matched
  // ignoring case.
  if (name.size() <= kEntryPrefix.size() || !IEquals(name.substr(0, kEntryPrefix.size()), kEntryPrefix)) {
    return std::nullopt;
  }
  return ParseInteger(name.substr(kEntryPrefix.size()));
}

// True when cutting to kReadableCharacters UTF-16 units leaves the text unchanged.
bool ReadsBackWhole(std::string_view text) { return CutToUtf16Units(std::string(text), kReadableCharacters) == text; }

std::string TextValue(const RegistryData& data, const std::string& key, std::string_view name) {
  const RegistryKey* found = data.FindKey(key);
  const RegistryValue* value = found ? found->FindValue(name) : nullptr;
  return value ? DecodeRegistryString(value->data) : std::string();
}

}  // namespace

std::string_view RequestConnectionString(std::string_view requestText) {
  // The marker is matched case-sensitively, and everything after it is taken, including any later
  // text of the request.
  const size_t marker = requestText.find(kConnectionStringMarker);
  return marker == std::string_view::npos ? std::string_view()
                                          : requestText.substr(marker + kConnectionStringMarker.size());
}

bool IsConfiguredConnectionString(std::string_view connectionString, const std::filesystem::path& dataLinkDirectory) {
  const std::string_view wanted = Trim(connectionString);
  // An empty string never matches, even against entries whose values are empty.
  if (wanted.empty()) return false;
  for (int entry = 1; entry <= kOrganisationEntries; ++entry) {
    // Compared as trimmed text, not by identity, so the same items in another order do not match.
    if (Trim(ReadOrgSetting(entry, "\\DataProvider", "ConnectionString")) == wanted) return true;
    if (Trim(EntryDataLinkString(entry, dataLinkDirectory)) == wanted) return true;
  }
  return false;
}

std::optional<ResolvedOrganisation> ResolveOrganisation(std::string_view requestText, std::string_view orgnr,
                                                        const std::filesystem::path& dataLinkDirectory) {
  const std::string wanted = CleanId(orgnr);
  const std::string requestIdentity = DatabaseIdentity(RequestConnectionString(requestText));
  // Without this check, an entry with no usable .udl file gives "Provider=", whose identity is
  // also ".", and it would match.
  if (requestIdentity == ".") return std::nullopt;

  for (int entry = 1; entry <= kOrganisationEntries; ++entry) {
    const std::string entryOrgnr = EntryOrgnr(entry);
    // An empty `orgnr` accepts any entry that has a number set; an entry without a number is
    // skipped either way.
    const bool numberFits = wanted.empty() ? !entryOrgnr.empty() : entryOrgnr == wanted;
    if (!numberFits) continue;
    const std::string udlString = EntryDataLinkString(entry, dataLinkDirectory);
    // The .udl string is tried first, so when both sources match, the entry connects with the .udl
    // string.
    if (DatabaseIdentity(udlString) == requestIdentity) {
      return ResolvedOrganisation{entry, udlString, ReadOrgSetting(entry, "\\Certifikat", "DefaultFKCertificate")};
    }
    std::string entryString = ReadOrgSetting(entry, "\\DataProvider", "ConnectionString");
    if (DatabaseIdentity(entryString) == requestIdentity) {
      return ResolvedOrganisation{entry, std::move(entryString),
                                  ReadOrgSetting(entry, "\\Certifikat", "DefaultFKCertificate")};
    }
  }
  return std::nullopt;
}

std::optional<std::string> CertificateOfOrganisation(std::string_view orgnr) {
  // Both sides are upper-cased, so "abc" finds an entry stored as "ABC".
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
    if (const auto number = EntryNumberOf(name); number && *number > highest) highest = *number;
  }
  return highest;
}

OrgEntryRegistration AddOrgEntry(std::string_view orgnr, std::string_view connectionString) {
  using Outcome = OrgEntryRegistration::Outcome;
  const std::string cleanOrgnr = CleanId(orgnr);
  if (!IsRegistrableOleDbString(connectionString)) {
    return {Outcome::NotRegistrable, 0,
            "endast en OLE DB-anslutning till SQL Server (Provider, Data Source, Initial Catalog) läggs upp "
            "automatiskt"};
  }
  // The raw `orgnr`, which is what gets stored, must read back whole and contain no control
  // character; only its cleaned form must be non-empty.
  const bool orgnrFits = !cleanOrgnr.empty() && ReadsBackWhole(orgnr) &&
                         std::ranges::none_of(orgnr, [](char c) { return static_cast<unsigned char>(c) < ' '; });
  if (!orgnrFits) return {Outcome::NotRegistrable, 0, "organisationsnumret är tomt, för långt eller har styrtecken"};
  if (!ReadsBackWhole(connectionString)) return {Outcome::NotRegistrable, 0, "anslutningen är för lång"};

  const std::string identity = DatabaseIdentity(connectionString);
  const std::string organisations = ProductKeyPath(kOrganisationKey);
  OrgEntryRegistration result{Outcome::Added, 0, {}};
  const bool stored = ProcessRegistry().Update([&](RegistryData& data) {
    const std::string prefix = organisations + "\\";
    int highest = 0;
    for (const RegistryKey& key : data.Keys()) {
      if (key.path.size() <= prefix.size() || !IEquals(key.path.substr(0, prefix.size()), prefix)) continue;
      const std::string_view rest = std::string_view(key.path).substr(prefix.size());
      // The number comes from the first name after the prefix, so subkeys such as
      // OrgNr7\DataProvider also count toward `highest`.
      const auto number = EntryNumberOf(rest.substr(0, rest.find('\\')));
      if (!number) continue;
      highest = std::max(highest, *number);
      // Numbers above kOrganisationEntries still raise `highest`, but they are not checked for
      // duplicates, and neither are subkeys.
      if (*number > kOrganisationEntries || rest.find('\\') != std::string_view::npos) continue;
      const std::string entryString = TextValue(data, key.path + "\\DataProvider", "ConnectionString");
      // A duplicate needs the same cleaned number and the same identity from the ConnectionString
      // value; an entry known only by its .udl file does not count.
      if (CleanId(TextValue(data, key.path, "OrganisationsNr")) == cleanOrgnr &&
          DatabaseIdentity(entryString) == identity) {
        result = {Outcome::AlreadyThere, *number, {}};
        return false;
      }
    }
    // Example: with OrgNr100 present, `highest` is 100 and nothing is added, even if lower numbers
    // are free.
    if (highest >= kOrganisationEntries) {
      result = {Outcome::NoFreeEntry, 0,
                "registret har redan organisation nummer " + std::to_string(highest) + " och bara " +
                    std::to_string(kOrganisationEntries) + " läses"};
      return false;
    }
    // Gaps are not filled: with only OrgNr1 and OrgNr7 present, the new entry is OrgNr8.
    result.entry = highest + 1;
    const std::string entryKey = prefix + std::string(kEntryPrefix) + std::to_string(result.entry);
    data.SetValue(entryKey, RegistryValue{"OrganisationsNr", RegSz, EncodeRegistryString(orgnr)});
    data.SetValue(entryKey, RegistryValue{"CheckVemla", RegSz, EncodeRegistryString("1")});
    data.SetValue(entryKey + "\\DataProvider",
                  RegistryValue{"ConnectionString", RegSz, EncodeRegistryString(connectionString)});
    return true;
  });
  if (!stored) return {Outcome::NotWritten, 0, ProcessRegistry().LastError()};
  return result;
}

}  // namespace vardbro
