#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "util/clock.h"
#include "util/date_time_text.h"

namespace vardbro {

// An amount in ten-thousandths, exact (the currency type of the practice
// applications; amounts are decimal(10,2) in the database).
struct Currency {
  int64_t units = 0;  // 1 unit = 0.0001
  friend auto operator<=>(const Currency&, const Currency&) = default;
};

// Bytes of a binary column.
struct Binary {
  std::string bytes;
  friend bool operator==(const Binary&, const Binary&) = default;
};

// One value of a field or parameter: NULL or one of the kinds below. The As…
// conversions follow the practice applications' rules: NULL reads as 0, empty
// text or the zero date; numbers are written with "." and without trailing
// zeros, dates as yyyy-mm-dd (plus " hh:nn:ss" when there is a time). A
// conversion that makes no sense (text "abc" as a number) throws
// std::invalid_argument naming the value.
class FieldValue {
 public:
  enum class Kind { Null, Integer, Float, Currency, Text, DateTime, Binary };

  FieldValue() = default;
  static FieldValue Integer(int64_t value) { return FieldValue(value); }
  static FieldValue Float(double value) { return FieldValue(value); }
  static FieldValue Money(Currency value) { return FieldValue(value); }
  static FieldValue Text(std::string value) { return FieldValue(std::move(value)); }
  static FieldValue DateTime(DateTimeValue value) { return FieldValue(value); }
  static FieldValue Bytes(std::string bytes) { return FieldValue(Binary{std::move(bytes)}); }

  Kind ValueKind() const { return static_cast<Kind>(value_.index()); }
  bool IsNull() const { return ValueKind() == Kind::Null; }

  std::string AsString() const;
  int64_t AsInteger() const;
  double AsFloat() const;
  Currency AsCurrency() const;
  DateTimeValue AsDateTime() const;
  bool AsBoolean() const;  // "T"/"True"/non-zero

  friend bool operator==(const FieldValue&, const FieldValue&) = default;

 private:
  using Storage = std::variant<std::monostate, int64_t, double, Currency, std::string, DateTimeValue, Binary>;
  template <typename T>
  explicit FieldValue(T value) : value_(std::move(value)) {}

  Storage value_;
};

// Text forms used throughout: "12.5", "-0.0001", "2024-05-01 08:30:00".
std::string FormatCurrency(Currency value);
std::string FormatFloat(double value);
// nullopt unless the whole text is such a value.
std::optional<Currency> ParseCurrency(std::string_view text);
std::optional<double> ParseFloat(std::string_view text);
// Rounds to ten-thousandths, halves to even.
Currency CurrencyFromFloat(double value);
double CurrencyToFloat(Currency value);

}  // namespace vardbro
