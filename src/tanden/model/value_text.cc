/*
 * Converts values to and from their XML text, throwing UnwritableValue on write for any text,
 * decimal or date that cannot be written.
 */
#include "tanden/model/value_text.h"

#include <cstdio>

#include "util/base64.h"
#include "util/encoding.h"

namespace vardbro::tanden::detail {

void CheckXmlText(std::string_view text) {
  for (char c : text) {
    const auto code = static_cast<unsigned char>(c);
    // Tab, line feed and carriage return are the only C0 controls XML allows; any other, e.g. code
    // 0x01, gives the message "U+0001".
    if (code < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%04X", code);
      throw UnwritableValue(std::string("the control character U+") + hex + " cannot be written in XML");
    }
  }
  if (!IsValidUtf8(text)) throw UnwritableValue("the text is not valid UTF-8");
}

// Returns a reference to the value's own text, valid only while value lives.
const std::string& ValueCodec<Decimal>::ToText(const Decimal& value) {
  if (!IsDecimalText(value.Text())) throw UnwritableValue("not a decimal number: \"" + value.Text() + "\"");
  return value.Text();
}

std::string ValueCodec<Date>::ToText(const Date& value) {
  // Formatted before the check, so the error shows the offending date.
  std::string text = FormatDate(value);
  if (!IsValidDate(value)) throw UnwritableValue("not a valid date: " + text);
  return text;
}

std::string ValueCodec<Bytes>::ToText(const Bytes& value) { return Base64Encode(value.data); }

std::optional<Bytes> ValueCodec<Bytes>::FromText(std::string_view text) {
  std::string compact;
  compact.reserve(text.size());
  for (char c : text) {
    // Whitespace is dropped first so that line-wrapped base64 decodes; a decode failure gives
    // nullopt rather than an exception.
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') compact += c;
  }
  std::optional<std::string> bytes = Base64Decode(compact);
  if (!bytes) return std::nullopt;
  return Bytes{std::move(*bytes)};
}

}  // namespace vardbro::tanden::detail
