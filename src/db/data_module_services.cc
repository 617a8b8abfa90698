#include "db/data_module.h"
#include "db/journal/counters.h"

namespace vardbro {

WriteBackServices DataModule::WriteBack() {
  return WriteBackServices{
      writes,
      Database1,
      Database2,
      qryDiverse1,
      owner_.clock,
      ModuleReport(owner_.reporting),
      [this](std::string_view header, std::string_view item) { return GetDataText(*this, header, item); },
      [this](std::string_view table, std::string_view field) { return increaseCounterFieldDB3(*this, table, field); },
  };
}

BookkeepingServices DataModule::Bookkeeping() {
  return BookkeepingServices{
      lBokforing_RT, bookkeepingFlags, Database4, owner_.clock, ModuleReport(owner_.reporting), owner_.programVersion};
}

}  // namespace vardbro
