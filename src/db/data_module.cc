/*
 * Implements the data module's connect path. SetCertificateAndDatabase refuses a client string
 * that names a driver, DSN or file unless an entry holds it, then picks the registry entry for the
 * command's database and organisation, setting connectionString and returning that entry's
 * certificate, or else writes a reply and tries to register the database. SetConnectionString
 * opens all four connections with whatever connectionString holds, reads the bookkeeping switch on
 * database4 and runs the schema check. SetCertificateFromOrganisation finds a certificate by
 * organisation number alone.
 */
#include "db/data_module.h"

#include "db/connect/connection_string.h"
#include "db/connect/connection_string_safety.h"
#include "db/connect/organisation_entries.h"
#include "db/journal/counters.h"
#include "db/schema/check_once.h"
#include "util/password_mask.h"

namespace vardbro {

namespace {

// The category every error of this module is logged with.
constexpr uint16_t kErrorCategory = 0;

// Given when the check at the top of SetCertificateAndDatabase refuses the client's string.
constexpr std::string_view kForeignConnectionStringReply =
    "ERROR: Anslutningssträngen anger en drivrutin, en datakälla eller en fil och är inte en av organisationernas "
    "anslutningar i registret.\rTjänsten ansluter bara till databaser som är upplagda i registret; kommandot "
    "utfördes inte.";

}  // namespace

DataModule::DataModule(const DataModuleOwner& owner, CommandContext& context)
    : writes_(database1, database2), owner_(owner), context_(context) {
  ProgramMetrics& metrics = owner_.reporting.Metrics();
  for (Connection* connection : {&database1, &database2, &database3, &database4}) {
    // Every failed open on any of the four connections counts once in the owner's metrics; the
    // lambda holds metrics by reference, so the owner's reporting must outlive the module.
    connection->OnConnectFailure([&metrics] { metrics.DatabaseConnectFailed(); });
  }
}

DataModule::~DataModule() = default;

void DataModule::LogError(std::string_view text, std::string_view file) {
  owner_.reporting.LogError(text, file, kErrorCategory);
}

std::optional<std::string> DataModule::SetCertificateAndDatabase(std::string_view requestText, std::string* reply,
                                                                 std::string_view orgnr) {
  // Cleared first so every failing path leaves connectionString empty.
  connectionString.clear();
  const std::string_view clientString = RequestConnectionString(requestText);
  // This refusal comes before lookup and registration, so such a string neither connects nor is
  // registered, whether or not a reply is wanted.
  if (NamesDriverOrFile(clientString) && !IsConfiguredConnectionString(clientString, owner_.dataLinkDirectory)) {
    if (reply != nullptr) *reply = kForeignConnectionStringReply;
    return std::nullopt;
  }
  if (const auto entry = ResolveOrganisation(requestText, orgnr, owner_.dataLinkDirectory)) {
    // The entry's own string connects, not the client's; the client's string only chose the entry.
    connectionString = entry->connectionString;
    return entry->certificate;
  }
  // Without a reply nothing is registered.
  if (reply == nullptr) return std::nullopt;
  // Registration uses the context's organisation number and client string, not orgnr or
  // requestText; with no number in the context the command is only told that none is chosen.
  if (context_.organisationNumber.empty()) {
    *reply =
        "ERROR: Tjänsten hittar inte databaskopplingen i registret och ingen klinik med organistationsnummer är "
        "vald.\rNär detta är gjort utför åtgärden igen.";
    return std::nullopt;
  }
  const OrgEntryRegistration registration = AddOrgEntry(context_.organisationNumber, context_.clientConnectionString);
  switch (registration.outcome) {
    // Both ask the client to retry, since the next call finds the new or existing entry.
    case OrgEntryRegistration::Outcome::Added:
    case OrgEntryRegistration::Outcome::AlreadyThere:
      *reply =
          "ERROR: Tjänsten hittar inte databaskopplingen i registret. Denna läggs upp automatiskt.\rUtför "
          "åtgärden igen!";
      break;
    case OrgEntryRegistration::Outcome::NotRegistrable:
    case OrgEntryRegistration::Outcome::NoFreeEntry:
      *reply = "ERROR: Tjänsten hittar inte databaskopplingen i registret och kan inte lägga upp den automatiskt: " +
               registration.why + ".\rLägg upp organisationen i registret och utför åtgärden igen.";
      break;
    // A failed registry write is also logged, unlike the refusals above.
    case OrgEntryRegistration::Outcome::NotWritten:
      LogError("Error registering organisation " + context_.organisationNumber + ": " + registration.why,
               "GeneralError_");
      *reply =
          "ERROR: Tjänsten hittar inte databaskopplingen i registret och kunde inte lägga upp den: " + registration.why;
      break;
  }
  return std::nullopt;
}

bool DataModule::SetConnectionString(std::string* reply, SchemaCheckMode mode) {
  std::string odbc;
  DataTextRead bookkeepingSwitch;
  try {
    // Closed first so a repeated connect replaces every session, also after a failure part way
    // through.
    for (Connection* connection : {&database1, &database2, &database3, &database4}) connection->Close();
    // "Provider=" marks an entry without a usable data link; the command's own string is used in
    // its place.
    if (connectionString == "Provider=") connectionString = context_.clientConnectionString;
    // The conversion can throw before any Open, as for a string without a server, and such a
    // failure counts no connect failure in the metrics.
    odbc = ToOdbcConnectionString(connectionString, ConfiguredSqlServerDriver());
    for (Connection* connection : {&database1, &database2, &database3, &database4}) connection->Open(odbc);
    // The bookkeeping switch is an operator's setting, read at every connect.
    // Reading it is database4's first use and shows whether the server still
    // holds that session, so a server that cannot be reached fails the
    // connect here; the other connections are checked at their first use.
    database4.ReadFirst([&] {
      bookkeepingSwitch = ReadDataText(*this, "Sirka", "Bokforing_RT_Aktiv");
      // The lambda reports success only when the switch was read without error.
      return bookkeepingSwitch.error.empty();
    });
  } catch (const std::exception& error) {
    // The driver's message or the string itself may quote the password.
    const std::string why = MaskPasswords(error.what());
    // Only the masked text is logged and replied.
    LogError("Error connecting to database; " + why, "GeneralError_");
    if (reply != nullptr) *reply = "ERROR: Det gick inte att ansluta till databasen!\r\r" + why;
    return false;
  }
  // Both flags are switched on at every successful connect, whatever an earlier connect left.
  bookkeepingFlags.bookkeepingAllowed = true;
  bookkeepingFlags.errorsToDatabaseLog = true;
  lastSchemaCheck = CheckAndUpdateDBOnce(*this, odbc, mode);
  // Only when the check did not run here does this read decide postingSwitchedOn, and only then is
  // its error reported; a value of 1 means on, any other value off.
  if (!lastSchemaCheck.ran) {
    if (!bookkeepingSwitch.error.empty()) ReportDataTextError(*this, bookkeepingSwitch.error);
    postingSwitchedOn = bookkeepingSwitch.value == 1;
  }
  return true;
}

// Both arguments are ignored.
bool DataModule::DBConnectionExists(std::string_view, std::string*) { return true; }

std::optional<std::string> DataModule::SetCertificateFromOrganisation(std::string_view orgnr, std::string_view,
                                                                      std::string* reply) {
  const std::string cleaned = CleanId(orgnr);
  // A number that cleans to nothing returns nullopt and leaves reply untouched.
  if (cleaned.empty()) return std::nullopt;
  if (auto certificate = CertificateOfOrganisation(cleaned)) return certificate;
  // The reply quotes the cleaned number, so "556000-0009 " appears as 5560000009.
  if (reply != nullptr) *reply = "ERROR: Tjänsten hittar inte certifikat för organisationen " + cleaned;
  return std::nullopt;
}

}  // namespace vardbro
