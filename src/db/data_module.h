#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "db/bookkeeping_flags.h"
#include "db/bookkeeping_services.h"
#include "db/journal/journal_queries.h"
#include "db/odbc/connection.h"
#include "db/query/nv_ado_query.h"
#include "db/schema/schema_check_result.h"
#include "db/sources/claim_source_queries.h"
#include "db/writes/write_back_queries.h"
#include "db/writes/write_back_services.h"
#include "host/command_context.h"
#include "host/logging/event_reporting.h"
#include "util/clock.h"

namespace vardbro {

// What a data module takes from the service module that owns it.
struct DataModuleOwner {
  EventReporting& reporting;
  Clock& clock;
  std::string programVersion;               // written into the database event log
  std::filesystem::path dataLinkDirectory;  // where .udl files named without a directory are
  // Puts a yes/no question to an operator; empty when nobody can answer
  // (a service has no desktop), which counts as No.
  std::function<bool(const std::string& question)> askOperator;
};

// The data module: one per command, batch step or fetch run, on the thread
// that handles it and never shared. It holds four connections to the same
// practice database and the queries the database work runs on; the
// per-command values come from the command's context, which must outlive the
// module. It begins no transaction: every unit of work is a Transaction
// guard made by the code whose work it is (db/odbc/transaction.h).
//
// Connection roles: database1 reads the claim sources and runs the schema
// scripts and probes; database2 writes FK's answers and the journal; database3
// the second journal path and the patient and claim-line counters; database4
// the quick-request marks, the settings store, the column-length probe and the
// database event log.
class DataModule {
 public:
  // DataModuleCreate.
  DataModule(const DataModuleOwner& owner, CommandContext& context);
  ~DataModule();
  DataModule(const DataModule&) = delete;
  DataModule& operator=(const DataModule&) = delete;

  // Resolves the organisation entry of the command's database (the client's
  // connection string in `requestText`) and organisation number: sets
  // connectionString and gives the entry's certificate serial. On
  // failure (nullopt), and when `reply` is given, writes the reply text and,
  // when the command names an organisation, registers a new entry for it.
  std::optional<std::string> SetCertificateAndDatabase(std::string_view requestText, std::string* reply,
                                                       std::string_view orgnr);
  // Connects database1 … database4 with connectionString (an entry without
  // a usable .udl file, "Provider=", connects with the command's own string)
  // on sessions from the process's pool, and reads the bookkeeping switch on
  // database4 (which also finds a server that cannot be reached). Then sets
  // both bookkeeping flags and runs the schema check (once per database
  // unless `mode` says Always; a module that skips it takes postingSwitchedOn
  // from that read). A failed connect is logged and, when `reply` is given,
  // written into it.
  bool SetConnectionString(std::string* reply, SchemaCheckMode mode = SchemaCheckMode::OncePerDatabase);
  // Always true: the client's database is not compared.
  bool DBConnectionExists(std::string_view clientDatabase, std::string* reply);
  // The certificate serial of the organisation number alone; nullopt when no
  // slot has one.
  std::optional<std::string> SetCertificateFromOrganisation(std::string_view orgnr, std::string_view requestText,
                                                            std::string* reply);

  // The owner's one reporting entry point (category 0).
  void LogError(std::string_view text, std::string_view file);
  Clock& ModuleClock() const { return owner_.clock; }
  const DataModuleOwner& Owner() const { return owner_; }
  // What the write-back and the bookkeeping take from this module (neither
  // outlives it).
  WriteBackServices WriteBack();
  BookkeepingServices Bookkeeping();
  CommandContext& Context() const { return context_; }

  Connection database1;
  Connection database2;
  Connection database3;
  Connection database4;

  std::string connectionString;
  bool periodMappingsExist = false;
  bool postingSwitchedOn = false;
  // The bookkeeping's enable flags for this module's work.
  BookkeepingFlags bookkeepingFlags;
  // What the schema check of the last connect found and did (ran false when
  // an earlier check of the database answered).
  SchemaCheckResult lastSchemaCheck;

  // A scratch query of database1, and the module's own column-length probe on
  // database4.
  SqlQuery probeQuery{database1};
  SqlQuery columnLengthQuery{database4};

  // The journal's queries (FK, FKMESSAGES, FIELDCOUNTERS and the baskets' journal rows).
  JournalQueries journal{database1, database2, database3, database4};

  // The queries that outbound requests read their data with.
  ClaimSourceQueries sources{database1, database2, database4};

 private:
  // The queries that write what was sent and what FK answered; the layers
  // above reach them through WriteBack().
  WriteBackQueries writes_;
  DataModuleOwner owner_;
  CommandContext& context_;
};

}  // namespace vardbro
