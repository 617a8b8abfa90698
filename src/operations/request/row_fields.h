#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "db/query/nv_ado_query.h"

// Reading the fields of a source row the way the claim mapping needs them:
// names without regard to case, and fields that only some source queries
// select.
namespace vardbro::row_fields {

// The field, when the row's query selects it.
std::optional<TField> Find(TNVAdoQuery& row, std::string_view name);

// The field's text; empty when it is NULL or not selected.
std::string TextOrEmpty(TNVAdoQuery& row, std::string_view name);

// Whether the field holds the practice tables' "yes" ('T'); false when it is
// NULL or not selected.
bool IsYes(TNVAdoQuery& row, std::string_view name);

// The field's whole number; 0 when it is NULL.
int32_t IntegerOrZero(TNVAdoQuery& row, std::string_view name);

// A count kept in a field (cheques used, a jaw number): 0 when NULL, blank
// or a "no" ('F'). Throws std::invalid_argument naming the field for any
// other text that is not a whole number.
int64_t Count(const TField& field);

}  // namespace vardbro::row_fields
