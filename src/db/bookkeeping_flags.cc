/*
 * Process-wide flags, made on first use and shared by all callers.
 */
#include "db/bookkeeping_flags.h"

namespace vardbro {

BookkeepingFlags& ProcessBookkeepingFlags() {
  static BookkeepingFlags flags;
  return flags;
}

}  // namespace vardbro
