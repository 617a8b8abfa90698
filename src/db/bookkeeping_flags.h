#pragma once

namespace vardbro {

// The bookkeeping's two enable flags of one data module. Connecting the module
// sets both to true; the bookkeeping's initialisation on that module narrows
// them with its own switches (logical and), so one command's switch never
// reaches another's. The bookkeeping runs only while bookkeepingAllowed holds,
// and reports its errors to the database event log while errorsToDatabaseLog
// does.
struct BookkeepingFlags {
  bool bookkeepingAllowed = false;
  bool errorsToDatabaseLog = true;
};

}  // namespace vardbro
