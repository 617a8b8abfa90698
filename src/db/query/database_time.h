#pragma once

#include <chrono>

#include "db/query/field_value.h"
#include "util/clock.h"

namespace vardbro {

// "Now" as the program writes it into the practice database: the local time
// to the millisecond.
inline DateTimeValue DatabaseNow(const Clock& clock) {
  const TimePoint now = clock.Now();
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return DateTimeValue{ToLocal(now), static_cast<int>(milliseconds < 0 ? milliseconds + 1000 : milliseconds)};
}

// "Today": the local date at midnight.
inline DateTimeValue DatabaseToday(const Clock& clock) {
  const LocalDateTime now = clock.LocalNow();
  return DateTimeValue{LocalDateTime{now.year, now.month, now.day, 0, 0, 0}, 0};
}

}  // namespace vardbro
