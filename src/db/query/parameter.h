#pragma once

#include <string>
#include <string_view>

#include "db/query/field_value.h"

namespace vardbro {

// The type a parameter is sent as. Unknown: as its value's kind (text for NULL).
enum class ParamType { Unknown, Integer, Text, DateTime, Float, Currency, Binary };

// One named parameter of a query. Its type stays once fixed; its value is
// given for one execution: the query refuses to run a statement whose
// parameter was not given a value since the statement last ran (NULL is given
// with Clear), so no run sends a value an earlier run left behind.
class QueryParameter {
 public:
  explicit QueryParameter(std::string name) : name_(std::move(name)) {}

  const std::string& Name() const { return name_; }
  ParamType DataType() const { return type_; }
  const FieldValue& Value() const { return value_; }
  // Whether a value was given since the query last ran.
  bool IsGiven() const { return given_; }

  // Fixes the type the value is sent as (a text parameter stays text when an
  // integer is assigned to it).
  void SetDataType(ParamType type) { type_ = type; }
  void SetValue(FieldValue value) {
    value_ = std::move(value);
    given_ = true;
  }
  // Gives NULL.
  void Clear() { SetValue(FieldValue()); }

  void SetAsInteger(int64_t value);
  void SetAsString(std::string value);
  void SetAsFloat(double value);
  void SetAsCurrency(Currency value);
  void SetAsDateTime(DateTimeValue value);
  // A whole number held as text (a key as a client sent it), sent as an
  // integer: blank is 0, as SQL Server converts it; other text that is no
  // whole number throws std::invalid_argument naming it.
  void SetAsIntegerText(std::string_view text);

  // The type it will be sent as, and the value converted to that type.
  ParamType EffectiveType() const;
  FieldValue ValueToSend() const;

  // The query ran with the value: the next run needs a value of its own.
  void MarkSent() { given_ = false; }

 private:
  void Assign(ParamType type, FieldValue value);

  std::string name_;
  ParamType type_ = ParamType::Unknown;
  FieldValue value_;
  bool given_ = false;
};

// The parameter type that carries a value of this kind.
ParamType ParamTypeOf(const FieldValue& value);

}  // namespace vardbro
