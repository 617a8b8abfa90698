#pragma once

#include <atomic>

namespace vardbro {

// The bookkeeping's two process-wide enable flags. Every database connect sets
// both to true; the bookkeeping's initialisation narrows them with its own
// switches (logical and). The bookkeeping runs only while BookkeepingAllowed
// holds, and reports its errors to the database event log while
// ErrorsToDatabaseLog does.
struct BookkeepingFlags {
  std::atomic<bool> BookkeepingAllowed{false};
  std::atomic<bool> ErrorsToDatabaseLog{true};
};

BookkeepingFlags& ProcessBookkeepingFlags();

}  // namespace vardbro
