/*
 * Parses times of day and ISO dates by splitting text into short decimal numbers and
 * range-checking the result. Numbers does the splitting and digit checks for both parsers.
 * FormatTimeOfDay hands only the time fields to FormatClockTime.
 */
#include "host/config/time_of_day.h"

#include <charconv>
#include <vector>

#include "util/clock.h"
#include "util/text.h"

namespace vardbro {

namespace {

// Splits at `separator` into numbers of 1 to `maxDigits` digits each.
std::optional<std::vector<int>> Numbers(std::string_view text, char separator, size_t maxDigits) {
  std::vector<int> numbers;
  // The loop runs while start <= size, so a trailing separator yields an empty last part that
  // fails. "5:45:" and "5::45" both give nullopt.
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view part = text.substr(start, end - start);
    int value = 0;
    const auto [last, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // from_chars must consume the whole part, so "4a" fails. maxDigits counts characters, so "123"
    // fails as a time part.
    if (part.empty() || part.size() > maxDigits || error != std::errc() || last != part.data() + part.size()) {
      return std::nullopt;
    }
    numbers.push_back(value);
    start = end + 1;
  }
  return numbers;
}

}  // namespace

std::optional<TimeOfDay> ParseTimeOfDay(std::string_view text) {
  const auto numbers = Numbers(Trim(text), ':', 2);
  // Two or three numbers are accepted: "5:45" gives 05:45:00.
  if (!numbers || numbers->size() < 2 || numbers->size() > 3) return std::nullopt;
  const TimeOfDay time{(*numbers)[0], (*numbers)[1], numbers->size() == 3 ? (*numbers)[2] : 0};
  if (time.hour > 23 || time.minute > 59 || time.second > 59) return std::nullopt;
  return time;
}

std::string FormatTimeOfDay(const TimeOfDay& time) {
  return FormatClockTime(LocalDateTime{.hour = time.hour, .minute = time.minute, .second = time.second});
}

std::optional<std::chrono::year_month_day> ParseIsoDate(std::string_view text) {
  text = Trim(text);
  // The fixed layout is checked first, so "2017-5-01" (9 characters) fails before any number is
  // read.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto numbers = Numbers(text, '-', 4);
  if (!numbers || numbers->size() != 3) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year((*numbers)[0]),
                                         std::chrono::month(static_cast<unsigned>((*numbers)[1])),
                                         std::chrono::day(static_cast<unsigned>((*numbers)[2]))};
  // ok() rejects dates that do not exist, such as 2017-02-30 or month 13.
  if (!date.ok()) return std::nullopt;
  return date;
}

}  // namespace vardbro
