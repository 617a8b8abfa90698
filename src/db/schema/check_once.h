#pragma once

#include <string>

#include "db/data_module.h"
#include "db/schema/schema_check_result.h"

namespace vardbro {

// The check as a connect runs it, for the database of `databaseKey` (the
// resolved connection string): once per database and process unless `mode`
// is Always, and again after a check that was not complete. A module whose
// database was checked already takes periodMappingsExist from that check (the
// result says ran false); postingSwitchedOn, an operator setting, is then the
// caller's to read. Two modules of the same database check one after the
// other, so only the first changes the schema.
SchemaCheckResult CheckAndUpdateDBOnce(DataModule& dm, const std::string& databaseKey, SchemaCheckMode mode);

}  // namespace vardbro
