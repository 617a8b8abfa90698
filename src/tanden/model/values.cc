/*
 * Checks, formats and parses the wire text of decimals, dates and booleans, and trims XML blanks
 * from around a value. ParseDate reads fixed positions with Digits and then passes the numbers to
 * IsValidDate, so a date is accepted only if both its shape and its calendar day are right. The
 * functions keep no state and can be called in any order.
 */
#include "tanden/model/values.h"

#include <chrono>
#include <cstdio>

namespace vardbro::tanden {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of `count` digits at `text[at]`, or -1 when one is not a digit.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
  // The caller must keep at + count within text; ParseDate does so by requiring at least ten
  // characters first. For "2024-01-05", Digits(text, 5, 2) gives 1.
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!IsDigit(text[i])) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool IsTimeZone(std::string_view zone) {
  // Besides no zone or "Z", only exactly six characters (sign, two digits, colon, two digits)
  // pass, so "+0100" and a time part after "T" fail.
  if (zone.empty() || zone == "Z") return true;
  return zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && Digits(zone, 1, 2) >= 0 && zone[3] == ':' &&
         Digits(zone, 4, 2) >= 0;
}

}  // namespace

bool IsDecimalText(std::string_view text) {
  // The sign is removed first, so a lone "+" leaves no digit and fails.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  bool digit = false;
  bool point = false;
  for (char c : text) {
    if (IsDigit(c)) {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  // One digit anywhere is enough: ".5" and "5." pass, "." does not.
  return digit;
}

bool IsValidDate(const Date& date) {
  // The ranges are checked before the chrono types are built, so a day of 257 or a negative month
  // is rejected as it stands and never converted to unsigned.
  if (date.year < 1 || date.year > 9999 || date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31) {
    return false;
  }
  // ok() also rejects a day past its month's end, counting leap years: 2024-02-29 is valid,
  // 2023-02-29 is not.
  return std::chrono::year_month_day{std::chrono::year(date.year),
                                     std::chrono::month(static_cast<unsigned>(date.month)),
                                     std::chrono::day(static_cast<unsigned>(date.day))}
      .ok();
}

std::string FormatDate(const Date& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::optional<Date> ParseDate(std::string_view text) {
  if (text.size() < 10 || text[4] != '-' || text[7] != '-' || !IsTimeZone(text.substr(10))) {
    return std::nullopt;
  }
  // Digits gives -1 for a non-digit field, and IsValidDate's ranges then reject it.
  const Date date{Digits(text, 0, 4), Digits(text, 5, 2), Digits(text, 8, 2)};
  if (!IsValidDate(date)) return std::nullopt;
  return date;
}

std::string_view FormatBoolean(bool value) { return value ? "true" : "false"; }

std::optional<bool> ParseBoolean(std::string_view text) {
  if (text == "true" || text == "1") return true;
  if (text == "false" || text == "0") return false;
  return std::nullopt;
}

std::string_view TrimXmlSpace(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kSpace);
  // Text made only of blanks gives an empty view; otherwise "  12\n" gives "12".
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace vardbro::tanden
