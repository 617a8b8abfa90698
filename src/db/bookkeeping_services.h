#pragma once

#include <string_view>

#include "db/bookkeeping_flags.h"
#include "db/module_report.h"
#include "db/odbc/connection.h"
#include "util/clock.h"

namespace vardbro {

// What posting vouchers takes from its data module: whether the clinic posts
// at all (the operator's switch Bokforing_RT_Aktiv), the module's enable
// flags (which a posting narrows, until the module's next connect), the
// connection of the database event log (database4), the clock, the reporting
// and the program version the log entries carry. Only references: it lives
// no longer than the module it was made from (DataModule::Bookkeeping()).
struct BookkeepingServices {
  bool postingSwitchedOn;
  BookkeepingFlags& flags;
  Connection& logConnection;
  const Clock& clock;
  ModuleReport report;
  std::string_view programVersion;
};

}  // namespace vardbro
