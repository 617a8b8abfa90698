/*
 * Formats and parses the database's date-time text. The parser checks a yyyy-mm-dd date field by
 * field, then optional hours and minutes, seconds and milliseconds, reading each field through
 * ParseDigits.
 */
#include "util/date_time_text.h"

#include <cstdio>

#include "util/text.h"

namespace vardbro {

namespace {

// Accepts only ASCII digits; an empty text or any other character gives nullopt.
std::optional<int> ParseDigits(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::string FormatDateTime(const DateTimeValue& value) {
  const LocalDateTime& t = value.local;
  char buffer[40];
  std::snprintf(buffer, sizeof(buffer), "%04d-%02d-%02d", t.year, t.month, t.day);
  std::string text = buffer;
  // Midnight with no milliseconds prints the date alone, e.g. "2024-05-01". Milliseconds are never
  // printed, but a non-zero value still makes the time appear.
  if (t.hour != 0 || t.minute != 0 || t.second != 0 || value.millisecond != 0) {
    std::snprintf(buffer, sizeof(buffer), " %02d:%02d:%02d", t.hour, t.minute, t.second);
    text += buffer;
  }
  return text;
}

std::optional<DateTimeValue> ParseDateTime(std::string_view text) {
  text = Trim(text);
  // yyyy-mm-dd, optionally followed by " hh:nn", ":ss" and ".fff".
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  DateTimeValue value;
  const auto year = ParseDigits(text.substr(0, 4));
  const auto month = ParseDigits(text.substr(5, 2));
  const auto day = ParseDigits(text.substr(8, 2));
  // The day is checked against 1..31 only, not against the month.
  if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
  value.local = LocalDateTime{*year, *month, *day, 0, 0, 0};
  std::string_view rest = text.substr(10);
  if (rest.empty()) return value;
  // After the date, rest holds a space or "T", then hh, ":" and mm, so it needs at least six
  // characters.
  if ((rest.front() != ' ' && rest.front() != 'T') || rest.size() < 6 || rest[3] != ':') return std::nullopt;
  const auto hour = ParseDigits(rest.substr(1, 2));
  const auto minute = ParseDigits(rest.substr(4, 2));
  if (!hour || !minute || *hour > 23 || *minute > 59) return std::nullopt;
  value.local.hour = *hour;
  value.local.minute = *minute;
  rest = rest.substr(6);
  if (!rest.empty()) {
    if (rest.size() < 3 || rest.front() != ':') return std::nullopt;
    const auto second = ParseDigits(rest.substr(1, 2));
    if (!second || *second > 59) return std::nullopt;
    value.local.second = *second;
    rest = rest.substr(3);
  }
  if (!rest.empty()) {
    if (rest.front() != '.' || rest.size() < 2) return std::nullopt;
    // Milliseconds come only after seconds. ".5" is padded to "500"; from ".1234" only "123"
    // counts, yet every following character must still be a digit.
    std::string digits(rest.substr(1, 3));
    while (digits.size() < 3) digits += '0';
    const auto millisecond = ParseDigits(digits);
    if (!millisecond || !ParseDigits(rest.substr(1))) return std::nullopt;
    value.millisecond = *millisecond;
  }
  return value;
}

}  // namespace vardbro
