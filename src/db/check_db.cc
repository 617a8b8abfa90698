/*
 * Runs the check-db command. The arguments become CheckDbOptions; RunCheckDb opens the registry
 * file, then reads one slot or every slot that names a database. Each slot is connected through
 * its own DataModule on one shared DataModuleOwner, with the schema check forced. For each it
 * prints the database (password masked), the connection result, the schema changes or the error
 * that stopped the upgrade, and two per-database switches. The exit code is 0 only when every
 * listed slot connected without a schema error.
 */
#include "db/check_db.h"

#include <ostream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "db/connect/organisation_entries.h"
#include "db/connect/organisation_slots.h"
#include "db/data_module.h"
#include "host/config/data_link_file.h"
#include "host/logging/event_reporting.h"
#include "host/registry/settings.h"
#include "util/text.h"

namespace vardbro {

namespace {

// Connects as a batch run does: the slot's data link, or its connection
// string when the slot has no usable data-link file.
bool CheckSlot(const OrganisationSlot& slot, const DataModuleOwner& owner, std::ostream& out) {
  out << "Organisation slot " << slot.number << " (organisation number "
      << (slot.orgnr.empty() ? std::string("not set") : slot.orgnr) << ")\n";
  CommandContext context;
  DataModule module(owner, context);
  // A data-link string that is exactly "Provider=" carries no database, so the slot's connection
  // string is used and shown instead.
  const std::string used = slot.dataLinkString == "Provider=" ? slot.connectionString : slot.dataLinkString;
  out << "  database: " << WithoutPassword(used) << '\n';
  std::string reply;
  // The operator asks for the check itself, so it runs whatever ran before.
  if (!ConnectOrganisationSlot(module, slot, &reply, SchemaCheckMode::Always)) {
    // The reply may hold several lines split by "\r"; they are joined with blanks so each slot's
    // output keeps one line per item.
    out << "  could not connect: " << ReplaceAll(reply, "\r", " ") << '\n';
    return false;
  }
  out << "  connected (" << (module.database1.ServerDialect() == Dialect::PostgreSQL ? "PostgreSQL" : "SQL Server")
      << ")\n";
  const SchemaCheckResult& check = module.lastSchemaCheck;
  if (check.changes.empty()) {
    out << "  schema: up to date, nothing changed\n";
  } else {
    out << "  schema: changed\n";
    for (const std::string& change : check.changes) out << "    " << change << '\n';
  }
  if (!check.error.empty()) out << "  schema upgrade stopped: " << check.error << '\n';
  out << "  bookkeeping (Sirka Bokforing_RT_Aktiv = 1): " << (module.postingSwitchedOn ? "on" : "off") << '\n';
  out << "  table FKKOPPLINGAR: " << (module.periodMappingsExist ? "present (newer price queries)" : "absent") << '\n';
  // A connected slot still fails when the upgrade stopped, even if some changes were applied and
  // printed above.
  return check.error.empty();
}

}  // namespace

CheckDbOptions ParseCheckDbArguments(const std::vector<std::string>& arguments,
                                     const std::filesystem::path& registryFile) {
  CheckDbOptions options;
  options.registryFile = registryFile;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Reset for each argument, so only an --org form sets it and the range and duplicate checks
    // run once per occurrence.
    std::optional<std::string> slot;
    if (argument == "--help") {
      options.help = true;
    } else if (argument == "--org") {
      if (i + 1 == arguments.size()) throw std::invalid_argument("--org needs a slot number");
      // "--org 7" takes the next argument as the number; a trailing "--org" has none and is
      // refused before the index moves.
      slot = arguments[++i];
    } else if (argument.starts_with("--org=")) {
      // "--org=7" keeps what follows the six characters of "--org=", here "7".
      slot = argument.substr(6);
    } else {
      throw std::invalid_argument("unknown argument " + argument);
    }
    if (slot) {
      const auto number = ParseInteger(*slot);
      if (!number || *number < 1 || *number > kOrganisationEntries) {
        throw std::invalid_argument("--org needs a slot number from 1 to 100, not " + *slot);
      }
      // Checked after parsing, so "--org 3 --org 3" is refused even when both name the same slot.
      if (options.organisationSlot) throw std::invalid_argument("--org is given more than once");
      options.organisationSlot = *number;
    }
  }
  return options;
}

std::string CheckDbUsage() {
  return "Usage: vardbro [--registry FILE] check-db [--org N]\n\n"
         "Connects the practice database of organisation slot N (\\Organisation\\OrgNrN), or of every slot\n"
         "that names one, runs the schema upgrade (also where a running service checked the database\n"
         "already), and prints what it found and changed and the two per-database switches (bookkeeping,\n"
         "FKKOPPLINGAR). Exit code 0 when every database connected and is up to date now, 1 otherwise.\n";
}

int RunCheckDb(const CheckDbOptions& options, const std::string& programVersion, std::ostream& out, std::ostream& err) {
  if (options.help) {
    out << CheckDbUsage();
    return 0;
  }
  OpenProcessRegistry(options.registryFile);
  EventReporting reporting(std::make_unique<RecordingEventSink>());
  // Messages raised while connecting go to err, one per line, apart from the report on out.
  reporting.SetMessageList([&err](std::string line) { err << line << '\n'; });
  const DataModuleOwner owner{reporting, Clock::System(), programVersion, DataLinkDirectory(options.registryFile), {}};
  std::vector<OrganisationSlot> slots;
  if (options.organisationSlot) {
    // A slot named by --org is checked even when it names no database, so its connection failure
    // is reported rather than skipped.
    slots.push_back(ReadOrganisationSlot(*options.organisationSlot, owner.dataLinkDirectory));
  } else {
    for (int number = 1; number <= kOrganisationEntries; ++number) {
      OrganisationSlot slot = ReadOrganisationSlot(number, owner.dataLinkDirectory);
      if (SlotNamesADatabase(slot)) slots.push_back(std::move(slot));
    }
  }
  if (slots.empty()) {
    err << "vardbro check-db: no organisation slot in " << options.registryFile.string() << " names a database\n";
    return 1;
  }
  bool allGood = true;
  // CheckSlot comes first so every slot is checked and printed after an earlier failure; "allGood
  // && CheckSlot" would stop at the first.
  for (const OrganisationSlot& slot : slots) allGood = CheckSlot(slot, owner, out) && allGood;
  // The message list captures err by reference; it is cleared before RunCheckDb returns.
  reporting.SetMessageList({});
  return allGood ? 0 : 1;
}

// Masks the value of every Password or PWD item, ignoring case and blanks around the key.
// "Server=db; pwd =x;" becomes "Server=db; pwd =***;", keeping the key as written and any trailing
// semicolon.
std::string WithoutPassword(const std::string& connectionString) {
  std::string result;
  size_t pos = 0;
  while (pos < connectionString.size()) {
    size_t end = connectionString.find(';', pos);
    if (end == std::string::npos) end = connectionString.size();
    std::string item = connectionString.substr(pos, end - pos);
    const size_t equals = item.find('=');
    const std::string_view key = Trim(std::string_view(item).substr(0, equals));
    // An item with no '=' is copied unchanged, whatever its text.
    if (equals != std::string::npos && (IEquals(key, "Password") || IEquals(key, "PWD"))) {
      item = item.substr(0, equals + 1) + "***";
    }
    result += item;
    if (end < connectionString.size()) result += ';';
    // Moving past the semicolon; at the end of the string this steps past size and ends the loop.
    pos = end + 1;
  }
  return result;
}

}  // namespace vardbro
