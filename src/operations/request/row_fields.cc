/*
 * Reads a row's fields for the claim mapping: Find locates a field by name, and the other readers
 * turn its value into text, a yes flag or a number, with NULL and, for the text readers, an
 * unselected field giving a default.
 */
#include "operations/request/row_fields.h"

#include <stdexcept>

#include "util/text.h"

namespace vardbro::row_fields {

std::optional<TField> Find(TNVAdoQuery& row, std::string_view name) {
  if (const std::optional<size_t> index = row.FindField(name)) return TField(row, *index);
  return std::nullopt;
}

std::string TextOrEmpty(TNVAdoQuery& row, std::string_view name) {
  const std::optional<TField> field = Find(row, name);
  return field ? field->AsString() : std::string();
}

// The value is trimmed first, so " T " counts as yes; any other text, "t" included, is no.
bool IsYes(TNVAdoQuery& row, std::string_view name) { return Trim(TextOrEmpty(row, name)) == "T"; }

int32_t IntegerOrZero(TNVAdoQuery& row, std::string_view name) {
  const TField field = row.FieldByName(name);
  return field.IsNull() ? 0 : static_cast<int32_t>(field.AsInteger());
}

int64_t Count(const TField& field) {
  // Non-text values go straight to AsInteger; only text is trimmed and parsed, so " 3 " gives 3
  // and "F" gives 0.
  if (field.Value().ValueKind() != FieldValue::Kind::Text) return field.AsInteger();
  const std::string text = field.AsString();
  const std::string_view trimmed = Trim(text);
  if (trimmed.empty() || trimmed == "F") return 0;
  if (const std::optional<int32_t> value = ParseInteger(trimmed)) return *value;
  throw std::invalid_argument(field.FieldName() + " '" + text + "' is not a whole number");
}

}  // namespace vardbro::row_fields
