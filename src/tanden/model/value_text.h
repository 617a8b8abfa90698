#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tanden/model/enumerations.h"
#include "tanden/model/values.h"

// The text form of every simple value type, one codec each, shared by the
// writer, the reader and the schema.
namespace vardbro::tanden::detail {

// A value that cannot go on the wire; the writer adds where it stands.
class UnwritableValue : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Text that XML 1.0 can carry: valid UTF-8 without control characters other
// than tab, line feed and carriage return.
void CheckXmlText(std::string_view text);

template <class T>
struct ValueCodec;

template <>
struct ValueCodec<std::string> {
  static constexpr std::string_view kWhat = "text";
  static constexpr std::string_view kSchemaType = "xs:string";
  static const std::string& ToText(const std::string& value) {
    CheckXmlText(value);
    return value;
  }
  static std::optional<std::string> FromText(std::string_view text) { return std::string(text); }
};

template <>
struct ValueCodec<Decimal> {
  static constexpr std::string_view kWhat = "decimal";
  static constexpr std::string_view kSchemaType = "xs:decimal";
  static const std::string& ToText(const Decimal& value);
  static std::optional<Decimal> FromText(std::string_view text) { return Decimal(std::string(TrimXmlSpace(text))); }
};

template <>
struct ValueCodec<Date> {
  static constexpr std::string_view kWhat = "date";
  static constexpr std::string_view kSchemaType = "xs:date";
  static std::string ToText(const Date& value);
  static std::optional<Date> FromText(std::string_view text) { return ParseDate(TrimXmlSpace(text)); }
};

template <>
struct ValueCodec<bool> {
  static constexpr std::string_view kWhat = "boolean";
  static constexpr std::string_view kSchemaType = "xs:boolean";
  static std::string ToText(bool value) { return std::string(FormatBoolean(value)); }
  static std::optional<bool> FromText(std::string_view text) { return ParseBoolean(TrimXmlSpace(text)); }
};

template <>
struct ValueCodec<Bytes> {
  static constexpr std::string_view kWhat = "base64 content";
  static constexpr std::string_view kSchemaType = "xs:base64Binary";
  static std::string ToText(const Bytes& value);
  // Line breaks and blanks inside the base64 text are allowed.
  static std::optional<Bytes> FromText(std::string_view text);
};

template <TandenEnumeration E>
struct ValueCodec<E> {
  static constexpr std::string_view kWhat = Enumeration<E>::kTypeName;
  static std::string ToText(E value) {
    const std::string_view letter = Letter(value);
    if (letter.empty()) throw UnwritableValue("not a value of " + std::string(kWhat));
    return std::string(letter);
  }
  static std::optional<E> FromText(std::string_view text) { return FromLetter<E>(TrimXmlSpace(text)); }
};

}  // namespace vardbro::tanden::detail
