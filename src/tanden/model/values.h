#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

// The simple values of TANDEN messages beside text and booleans, with their
// wire forms.
namespace vardbro::tanden {

// A decimal number kept as the text that was received (without the blanks XML
// allows around a value) or given: amounts and identifiers pass through
// unchanged, and whoever needs a number converts.
class Decimal {
 public:
  Decimal() = default;
  explicit Decimal(std::string text) : text_(std::move(text)) {}

  const std::string& Text() const { return text_; }

  friend bool operator==(const Decimal&, const Decimal&) = default;

 private:
  std::string text_;
};

// A calendar date, written yyyy-mm-dd.
struct Date {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31

  friend auto operator<=>(const Date&, const Date&) = default;
};

// Binary content (an attachment's file), written as base64.
struct Bytes {
  std::string data;

  friend bool operator==(const Bytes&, const Bytes&) = default;
};

// A decimal as a schema accepts it: optional sign, digits, at most one point,
// at least one digit.
bool IsDecimalText(std::string_view text);

// Years 1..9999, and the day exists in its month.
bool IsValidDate(const Date& date);
// yyyy-mm-dd; the date need not be valid (so that a wrong one can be shown).
std::string FormatDate(const Date& date);
// yyyy-mm-dd, optionally followed by a time zone ("Z", "+01:00"), which is
// dropped: a date in an answer names the calendar day FK means.
std::optional<Date> ParseDate(std::string_view text);

std::string_view FormatBoolean(bool value);
// "true", "false", "1", "0".
std::optional<bool> ParseBoolean(std::string_view text);

// Trims the blanks that XML allows around a value (space, tab, CR, LF).
std::string_view TrimXmlSpace(std::string_view text);

}  // namespace vardbro::tanden
