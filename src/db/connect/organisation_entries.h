#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/clean_id.h"

// The organisation entries of the registry (\Organisation\OrgNr1 … OrgNr100):
// which database and which certificate belong to which organisation number.
namespace vardbro {

// The highest entry number is looked for among all entry keys; only these
// are ever read.
inline constexpr int kOrganisationEntries = 100;

struct ResolvedOrganisation {
  int entry = 0;
  std::string connectionString;  // "Provider=" when the entry has no usable .udl file
  std::string certificate;       // \Certifikat DefaultFKCertificate
};

// The first entry (1 … 100) on the database of the client's connection string
// (the text after the first "connectionstring=" in `requestText`): the identity
// of its .udl file or, failing that, of its ConnectionString value must equal
// the request's; and its organisation number must equal `orgnr` after CleanId,
// or merely be set when `orgnr` is empty. An entry matched through its
// ConnectionString value connects with that value, otherwise with its .udl file.
std::optional<ResolvedOrganisation> ResolveOrganisation(std::string_view requestText, std::string_view orgnr,
                                                        const std::filesystem::path& dataLinkDirectory);

// The certificate of the first entry whose organisation number equals
// `orgnr` (both cleaned, compared without regard to case); nullopt when
// `orgnr` is empty after cleaning or no entry has it.
std::optional<std::string> CertificateOfOrganisation(std::string_view orgnr);

// The highest number among the existing entry keys (also above 100); 0 when
// there is none.
int LastOrgEntryNumber();

// Registers a new entry, numbered one above the highest, for the organisation
// of a command whose database no entry names yet, so that the client's retry
// finds it. Returns its number.
int AddOrgEntry(std::string_view orgnr, std::string_view connectionString);

}  // namespace vardbro
