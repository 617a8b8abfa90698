/*
 * Builds the service bundles the write-back and the bookkeeping use from the module's connections,
 * queries, clock, reporting and state; GetDataText and the database3 counter are passed as lambdas
 * capturing this, so neither bundle may outlive the module.
 */
#include "db/data_module.h"
#include "db/journal/counters.h"

namespace vardbro {

WriteBackServices DataModule::WriteBack() {
  return WriteBackServices{
      writes_,
      database1,
      database2,
      probeQuery,
      owner_.clock,
      ModuleReport(owner_.reporting),
      [this](std::string_view header, std::string_view item) { return GetDataText(*this, header, item); },
      [this](std::string_view table, std::string_view field) { return DrawCounterOnDatabase3(*this, table, field); },
  };
}

BookkeepingServices DataModule::Bookkeeping() {
  return BookkeepingServices{
      postingSwitchedOn,    bookkeepingFlags, database4, owner_.clock, ModuleReport(owner_.reporting),
      owner_.programVersion};
}

}  // namespace vardbro
