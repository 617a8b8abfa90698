/*
 * Implements FieldValue's conversions from the kind it holds to the kind a caller asks for, plus
 * the text forms of currency and floating-point values. Currency is a 64-bit count of
 * ten-thousandths, so currency parsing and formatting work on integers scaled by kCurrencyScale,
 * and conversions from floats round to the nearest unit. Each As… method switches on the held
 * kind: NULL and blank text give the zero value, numeric kinds convert into one another, and text
 * is parsed. Any other combination throws std::invalid_argument through CannotConvert, quoting the
 * value.
 */
#include "db/query/field_value.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "util/text.h"

namespace vardbro {

namespace {

// Ten-thousandths per whole unit: 12.35 is stored as 123500.
constexpr int64_t kCurrencyScale = 10000;

[[noreturn]] void CannotConvert(const std::string& text, const char* kind) {
  throw std::invalid_argument("'" + text + "' is not a valid " + kind);
}

// The leading '+' is stripped because from_chars rejects it. The whole trimmed text must be
// consumed, so "12x", empty text and out-of-range numbers all give nullopt.
std::optional<int64_t> ParseInteger64(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int64_t RoundToInteger(double value) {
  // 9.2e18 lies just below the int64 limit of about 9.22e18, so the cast cannot overflow. Under
  // the default rounding mode nearbyint rounds halves to even, so 2.5 becomes 2.
  if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) {
    throw std::invalid_argument(FormatFloat(value) + " does not fit an integer");
  }
  return static_cast<int64_t>(std::nearbyint(value));
}

}  // namespace

std::string FormatCurrency(Currency value) {
  const bool negative = value.units < 0;
  // Negating in unsigned arithmetic keeps INT64_MIN's magnitude representable, where negating the
  // signed value would overflow.
  const uint64_t magnitude =
      negative ? uint64_t{0} - static_cast<uint64_t>(value.units) : static_cast<uint64_t>(value.units);
  std::string text = (negative ? "-" : "") + std::to_string(magnitude / kCurrencyScale);
  uint64_t fraction = magnitude % kCurrencyScale;
  if (fraction != 0) {
    // Adding the scale pads the fraction to four digits, and trailing zeros are then trimmed. For
    // 123500 the fraction 3500 becomes "13500", then "3500", then "35", giving "12.35".
    std::string digits = std::to_string(fraction + kCurrencyScale).substr(1);
    while (digits.back() == '0') digits.pop_back();
    text += "." + digits;
  }
  return text;
}

std::string FormatFloat(double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return error == std::errc() ? std::string(buffer, end) : std::string("NAN");
}

std::optional<Currency> ParseCurrency(std::string_view text) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // Text with no digits at all, such as "." or "-", is rejected, while "5." and ".5" are accepted.
  if (whole.empty() && fraction.empty()) return std::nullopt;
  uint64_t units = 0;
  for (const char c : whole) {
    if (c < '0' || c > '9') return std::nullopt;
    units = units * 10 + static_cast<uint64_t>(c - '0');
    // Capping the whole part at 9e14 keeps the multiplication by 10000 below 9e18, inside int64.
    if (units > 900'000'000'000'000) return std::nullopt;
  }
  units *= kCurrencyScale;
  // Fraction digits are worth 1000, 100, 10 and then 1 units. After four digits scale is zero, so
  // any further digit must be '0': "1.23450" parses but "1.23456" does not.
  uint64_t scale = kCurrencyScale / 10;
  for (size_t i = 0; i < fraction.size(); ++i) {
    const char c = fraction[i];
    if (c < '0' || c > '9') return std::nullopt;
    if (scale > 0) {
      units += static_cast<uint64_t>(c - '0') * scale;
      scale /= 10;
    } else if (c != '0') {
      return std::nullopt;  // more precision than a currency holds
    }
  }
  const auto signedUnits = static_cast<int64_t>(units);
  return Currency{negative ? -signedUnits : signedUnits};
}

std::optional<double> ParseFloat(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

Currency CurrencyFromFloat(double value) {
  const double scaled = value * static_cast<double>(kCurrencyScale);
  // The bound is checked after scaling, so it limits amounts to about 9.2e14 whole units.
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18) {
    throw std::invalid_argument(FormatFloat(value) + " does not fit a currency amount");
  }
  return Currency{static_cast<int64_t>(std::nearbyint(scaled))};
}

double CurrencyToFloat(Currency value) {
  return static_cast<double>(value.units) / static_cast<double>(kCurrencyScale);
}

std::string FieldValue::AsString() const {
  switch (ValueKind()) {
    case Kind::Null:
      return {};
    case Kind::Integer:
      return std::to_string(std::get<int64_t>(value_));
    case Kind::Float:
      return FormatFloat(std::get<double>(value_));
    case Kind::Currency:
      return FormatCurrency(std::get<Currency>(value_));
    case Kind::Text:
      return std::get<std::string>(value_);
    case Kind::DateTime:
      return FormatDateTime(std::get<DateTimeValue>(value_));
    case Kind::Binary:
      return std::get<Binary>(value_).bytes;
  }
  return {};
}

int64_t FieldValue::AsInteger() const {
  switch (ValueKind()) {
    case Kind::Null:
      return 0;
    case Kind::Integer:
      return std::get<int64_t>(value_);
    case Kind::Float:
      return RoundToInteger(std::get<double>(value_));
    case Kind::Currency:
      return RoundToInteger(CurrencyToFloat(std::get<Currency>(value_)));
    case Kind::Text: {
      const std::string& text = std::get<std::string>(value_);
      // Blank text reads as 0, the same as NULL.
      if (Trim(text).empty()) return 0;
      if (const auto value = ParseInteger64(text)) return *value;
      // CannotConvert does not return, so control never falls through into the DateTime case.
      CannotConvert(text, "integer");
    }
    case Kind::DateTime:
    case Kind::Binary:
      break;
  }
  // DateTime and Binary have no numeric reading, so the message quotes their string form.
  CannotConvert(AsString(), "integer");
}

double FieldValue::AsFloat() const {
  switch (ValueKind()) {
    case Kind::Null:
      return 0;
    case Kind::Integer:
      return static_cast<double>(std::get<int64_t>(value_));
    case Kind::Float:
      return std::get<double>(value_);
    case Kind::Currency:
      return CurrencyToFloat(std::get<Currency>(value_));
    case Kind::Text: {
      const std::string& text = std::get<std::string>(value_);
      if (Trim(text).empty()) return 0;
      if (const auto value = ParseFloat(text)) return *value;
      CannotConvert(text, "number");
    }
    case Kind::DateTime:
    case Kind::Binary:
      break;
  }
  CannotConvert(AsString(), "number");
}

Currency FieldValue::AsCurrency() const {
  switch (ValueKind()) {
    case Kind::Null:
      return {};
    case Kind::Integer:
      // Whole numbers scale exactly: 3 becomes 30000 units.
      return Currency{std::get<int64_t>(value_) * kCurrencyScale};
    case Kind::Float:
      return CurrencyFromFloat(std::get<double>(value_));
    case Kind::Currency:
      return std::get<Currency>(value_);
    case Kind::Text: {
      const std::string& text = std::get<std::string>(value_);
      if (Trim(text).empty()) return {};
      // Exact decimal parsing comes first. Text it rejects, such as "1.23456" or "1e3", falls back
      // to a float rounded to ten-thousandths.
      if (const auto value = ParseCurrency(text)) return *value;
      if (const auto value = ParseFloat(text)) return CurrencyFromFloat(*value);
      CannotConvert(text, "amount");
    }
    case Kind::DateTime:
    case Kind::Binary:
      break;
  }
  CannotConvert(AsString(), "amount");
}

DateTimeValue FieldValue::AsDateTime() const {
  switch (ValueKind()) {
    case Kind::Null:
      return {};
    case Kind::DateTime:
      return std::get<DateTimeValue>(value_);
    case Kind::Text: {
      const std::string& text = std::get<std::string>(value_);
      if (Trim(text).empty()) return {};
      if (const auto value = ParseDateTime(text)) return *value;
      CannotConvert(text, "date");
    }
    // Numbers, currency and binary are not read as dates.
    default:
      break;
  }
  CannotConvert(AsString(), "date");
}

bool FieldValue::AsBoolean() const {
  switch (ValueKind()) {
    case Kind::Null:
      return false;
    case Kind::Text: {
      const std::string_view text = Trim(std::get<std::string>(value_));
      // The words are matched case-insensitively before any number. Other text must be an integer,
      // so "2" is true, "0" is false and "yes" throws.
      if (IEquals(text, "T") || IEquals(text, "TRUE") || IEquals(text, "Y")) return true;
      if (text.empty() || IEquals(text, "F") || IEquals(text, "FALSE") || IEquals(text, "N")) return false;
      return AsInteger() != 0;
    }
    default:
      // Numeric kinds are true when non-zero, while DateTime and Binary throw through AsFloat.
      return AsFloat() != 0;
  }
}

}  // namespace vardbro
