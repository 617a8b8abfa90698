#pragma once

#include <chrono>

#include "db/query/field_value.h"
#include "util/clock.h"

namespace vardbro {

// "Now" as the journal writes it: the local time to the millisecond.
inline DateTimeValue JournalNow(const Clock& clock) {
  const TimePoint now = clock.Now();
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return DateTimeValue{ToLocal(now), static_cast<int>(milliseconds < 0 ? milliseconds + 1000 : milliseconds)};
}

}  // namespace vardbro
