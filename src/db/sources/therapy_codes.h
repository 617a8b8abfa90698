#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/data_module.h"
#include "db/query/field_value.h"

namespace vardbro {

// The therapy code (TERAPIKOD) that a diagnosis code and an FK code map to,
// empty when none does. With FKKOPPLINGAR, the mapping of the clinic's price
// period on that date, the diagnosis code compared as text; otherwise the
// general ICD10TERAPI mapping, where the diagnosis code is a number: "12",
// " 012" and "+12" name the same rows, a row whose code is not a whole number
// never matches, and a diagnosis code that is not one finds nothing. The FK
// code matches anywhere inside ALTERNATIVKOD. Values are bound, never put into
// the statement.
std::string GetICD10TerapiKod(DataModule& dm, std::string_view diagnosisCode, std::string_view fkCode,
                              const DateTimeValue& datum, int32_t trklinik);

// A whole number as SQL Server reads one from text (blanks around it, an
// optional sign), written without sign for zero and without leading zeros;
// nullopt for anything else.
std::optional<std::string> CanonicalWholeNumber(std::string_view text);

}  // namespace vardbro
