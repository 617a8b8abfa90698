/*
 * Implements QueryParameter's typed setters and works out what is sent: the first typed setter
 * fixes the type unless one was set, and ValueToSend converts the stored value to that type, or to
 * the value's own kind while the type is Unknown.
 */
#include "db/query/parameter.h"

namespace vardbro {

void QueryParameter::Assign(ParamType type, FieldValue value) {
  // Only an Unknown type is replaced: SetAsInteger on a parameter already Text leaves it Text, and
  // the integer is sent as text.
  if (type_ == ParamType::Unknown) type_ = type;
  SetValue(std::move(value));
}

void QueryParameter::SetAsInteger(int64_t value) { Assign(ParamType::Integer, FieldValue::Integer(value)); }
void QueryParameter::SetAsString(std::string value) { Assign(ParamType::Text, FieldValue::Text(std::move(value))); }
void QueryParameter::SetAsFloat(double value) { Assign(ParamType::Float, FieldValue::Float(value)); }
void QueryParameter::SetAsCurrency(Currency value) { Assign(ParamType::Currency, FieldValue::Money(value)); }
void QueryParameter::SetAsDateTime(DateTimeValue value) { Assign(ParamType::DateTime, FieldValue::DateTime(value)); }

void QueryParameter::SetAsIntegerText(std::string_view text) {
  // The conversion runs first, so text that is no whole number throws before the type or value
  // changes.
  const int64_t number = FieldValue::Text(std::string(text)).AsInteger();
  // Unlike Assign, this makes the parameter Integer even when another type was fixed.
  type_ = ParamType::Integer;
  SetValue(FieldValue::Integer(number));
}

ParamType ParamTypeOf(const FieldValue& value) {
  switch (value.ValueKind()) {
    case FieldValue::Kind::Integer:
      return ParamType::Integer;
    case FieldValue::Kind::Float:
      return ParamType::Float;
    case FieldValue::Kind::Currency:
      return ParamType::Currency;
    case FieldValue::Kind::DateTime:
      return ParamType::DateTime;
    case FieldValue::Kind::Binary:
      return ParamType::Binary;
    case FieldValue::Kind::Null:
    case FieldValue::Kind::Text:
      break;
  }
  return ParamType::Text;
}

ParamType QueryParameter::EffectiveType() const { return type_ != ParamType::Unknown ? type_ : ParamTypeOf(value_); }

FieldValue QueryParameter::ValueToSend() const {
  // NULL stays NULL whatever the type, so Bind can mark it SQL_NULL_DATA.
  if (value_.IsNull()) return value_;
  switch (EffectiveType()) {
    case ParamType::Integer:
      return FieldValue::Integer(value_.AsInteger());
    case ParamType::Float:
      return FieldValue::Float(value_.AsFloat());
    case ParamType::Currency:
      return FieldValue::Money(value_.AsCurrency());
    case ParamType::DateTime:
      return FieldValue::DateTime(value_.AsDateTime());
    case ParamType::Binary:
      return FieldValue::Bytes(value_.AsString());
    case ParamType::Unknown:
    case ParamType::Text:
      break;
  }
  // Unknown and Text both send the value as text.
  return FieldValue::Text(value_.AsString());
}

}  // namespace vardbro
