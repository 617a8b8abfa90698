#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/clock.h"

namespace vardbro {

// A date and time as the database holds it, to the millisecond. The zero
// value is 1899-12-30 00:00, the day the clients' date numbers count from.
struct DateTimeValue {
  LocalDateTime local{1899, 12, 30, 0, 0, 0};
  int millisecond = 0;
  friend bool operator==(const DateTimeValue&, const DateTimeValue&) = default;
};

// "2024-05-01 08:30:00"; the time only when there is one.
std::string FormatDateTime(const DateTimeValue& value);
// nullopt unless the whole text is such a value (a "T" may stand for the
// space, and seconds and milliseconds may follow the minutes).
std::optional<DateTimeValue> ParseDateTime(std::string_view text);

}  // namespace vardbro
