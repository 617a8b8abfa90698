#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vardbro {

struct TimeOfDay {
  int hour = 0;
  int minute = 0;
  int second = 0;

  friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

// "05:45:00", "5:45" and the like; nullopt for anything that is no time.
std::optional<TimeOfDay> ParseTimeOfDay(std::string_view text);
// "HH:MM:SS", the long time format the reports use.
std::string FormatTimeOfDay(const TimeOfDay& time);

// "yyyy-mm-dd"; nullopt for anything that is no valid date.
std::optional<std::chrono::year_month_day> ParseIsoDate(std::string_view text);

}  // namespace vardbro
