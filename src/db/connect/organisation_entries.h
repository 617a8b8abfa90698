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
// are ever read, and no entry above it is ever registered.
inline constexpr int kOrganisationEntries = 100;

struct ResolvedOrganisation {
  int entry = 0;
  std::string connectionString;  // "Provider=" when the entry has no usable .udl file
  std::string certificate;       // \Certifikat DefaultFKCertificate
};

// The client's connection string: the text after the first
// "connectionstring=" in `requestText`, to its end; empty when there is none.
std::string_view RequestConnectionString(std::string_view requestText);

// Whether `connectionString`, trimmed, is exactly the ConnectionString value
// or the data-link string of one of the entries: the only way a client's
// string that names a driver, a data source or a file is accepted.
bool IsConfiguredConnectionString(std::string_view connectionString, const std::filesystem::path& dataLinkDirectory);

// The first entry (1 … 100) on the database of the client's connection string
// (RequestConnectionString): the identity of its .udl file or, failing that,
// of its ConnectionString value must equal the request's; and its
// organisation number must equal `orgnr` after CleanId, or merely be set when
// `orgnr` is empty. An entry matched through its ConnectionString value
// connects with that value, otherwise with its .udl file. A request that names
// no database (identity ".") matches no entry: otherwise it would match every
// entry without a usable .udl file, and that entry would connect with
// whatever the client sent.
std::optional<ResolvedOrganisation> ResolveOrganisation(std::string_view requestText, std::string_view orgnr,
                                                        const std::filesystem::path& dataLinkDirectory);

// The certificate of the first entry whose organisation number equals
// `orgnr` (both cleaned, compared without regard to case); nullopt when
// `orgnr` is empty after cleaning or no entry has it.
std::optional<std::string> CertificateOfOrganisation(std::string_view orgnr);

// The highest number among the existing entry keys (also above 100); 0 when
// there is none.
int LastOrgEntryNumber();

struct OrgEntryRegistration {
  enum class Outcome {
    Added,           // a new entry, numbered one above the highest
    AlreadyThere,    // another command registered the same organisation and database first
    NotRegistrable,  // the string or the number may not be registered (why)
    NoFreeEntry,     // the next number would lie above the entries that are read
    NotWritten,      // the settings file could not be written (why)
  };
  Outcome outcome = Outcome::NotRegistrable;
  int entry = 0;
  std::string why;
};

// Registers a new entry, numbered one above the highest, for the organisation
// of a command whose database no entry names yet, so that the client's retry
// finds it: OrganisationsNr, CheckVemla = "1" and the connection string, in
// one write. Only an OLE DB string for SQL Server is registered
// (IsRegistrableOleDbString) and only when it reads back whole; never a
// number above 100, and never a second entry for an organisation number and
// database that an entry already has: the check and the write are one step
// for every thread and process.
OrgEntryRegistration AddOrgEntry(std::string_view orgnr, std::string_view connectionString);

}  // namespace vardbro
