#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "db/module_report.h"
#include "db/odbc/connection.h"
#include "db/query/nv_ado_query.h"
#include "db/writes/write_back_queries.h"
#include "util/clock.h"

namespace vardbro {

// What writing FK's answers and the send marks takes from its data module:
// the writing queries and the connections they run on, the clock, the
// reporting, and the two things that belong to the journal (a setting, a
// number of a counter). Only references: it lives no longer than the module
// it was made from (DataModule::WriteBack()).
struct WriteBackServices {
  WriteBackQueries& queries;
  Connection& database1;
  Connection& database2;
  // A scratch query of database1, for asking whether a table exists.
  SqlQuery& tableProbe;
  const Clock& clock;
  ModuleReport report;
  // The settings store's value of (header, item); -1 when it has none.
  std::function<int32_t(std::string_view header, std::string_view item)> readSetting;
  // The next number of a counter (table, field) on database3; -1 when none
  // could be drawn.
  std::function<int32_t(std::string_view table, std::string_view field)> drawNumber;
};

}  // namespace vardbro
