#pragma once

#include "db/data_module.h"
#include "db/schema/schema_check_result.h"

namespace vardbro {

// The schema check: adds each table, column and reference row the program
// needs that the database lacks (each change guarded by its probe, so an
// up-to-date database sees only probes), and reads postingSwitchedOn and
// periodMappingsExist. Never raises: a single statement that fails is ignored;
// a failing script or direct statement is rolled back, logged ("Error in
// CheckAndUpdateDB: ") and ends the check, and the connect still counts as
// made (the fields of later steps then stay false).
SchemaCheckResult CheckAndUpdateDB(DataModule& dm);

}  // namespace vardbro
