#include "db/schema/check_once.h"

#include <map>
#include <mutex>

#include "db/schema/check_and_update_db.h"

namespace vardbro {

namespace {

// What a complete check learnt about one database, for the modules after it.
struct CheckedDatabase {
  std::mutex checking;  // held while a module checks this database
  bool upToDate = false;
  bool fkkopplingarExists = false;
};

// The practice databases this process has met, by resolved connection string.
// A service meets a handful; an entry is never removed, so references stay.
CheckedDatabase& CheckedDatabaseOf(const std::string& databaseKey) {
  static std::mutex mutex;
  static std::map<std::string, CheckedDatabase> databases;
  std::lock_guard lock(mutex);
  return databases[databaseKey];
}

}  // namespace

SchemaCheckResult CheckAndUpdateDBOnce(DataModule& dm, const std::string& databaseKey, SchemaCheckMode mode) {
  CheckedDatabase& database = CheckedDatabaseOf(databaseKey);
  {
    std::lock_guard checking(database.checking);
    if (mode == SchemaCheckMode::Always || !database.upToDate) {
      SchemaCheckResult result = CheckAndUpdateDB(dm);
      database.upToDate = result.Complete();
      database.fkkopplingarExists = dm.periodMappingsExist;
      return result;
    }
    dm.periodMappingsExist = database.fkkopplingarExists;
  }
  SchemaCheckResult taken;
  taken.ran = false;
  return taken;
}

}  // namespace vardbro
