#pragma once

#include <functional>
#include <string>

#include "db/data_module.h"  // DataModuleOwner

// The schema scripts: batches separated by "GO" lines (SplitScriptBatches),
// run one after the other on the script query's connection.
namespace vardbro {

// Begins a transaction on the connection before a batch when none is open
// (and leaves committing to the caller); an error in a batch ends the run and
// propagates. True when the run ends normally.
bool RunScript(SqlQuery& script);

// Leaves transactions to its caller. A failing batch is put to the operator
// (the owner's askOperator): Yes twice drops the batch and goes on; No, or no
// operator at all (a service has none), ends the run with the error. The
// question is logged when nobody can answer it.
bool RunScriptAsk(const DataModuleOwner& owner, SqlQuery& script);

}  // namespace vardbro
