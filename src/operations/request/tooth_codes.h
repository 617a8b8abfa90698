#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/query/field_value.h"
#include "db/sources/source_rows.h"

// The tooth and position codes of a treatment element, from where on the
// teeth a treatment row of any source query says it was done.
namespace vardbro {

// The tooth: tandnamn when it is not empty; otherwise the jaw of a
// jaw treatment (KAKNR: 1 "ÖK", any other positive number "UK"), otherwise
// tpttandnr, "NA" when that is empty; then normalised.
std::string ToothCode(const ToothPlace& place);
// The position: tandpos when tandnamn is not empty; otherwise the
// jaw as for the tooth, otherwise tpttandpos, "NA" when empty; normalised.
std::string PositionCode(const ToothPlace& place);

// A code as FK takes it: exactly two characters (not bytes: "ÖK" is two),
// else "NA"; a two-digit number above 50 (a primary tooth, 51–85) lowered by
// 40 to the permanent tooth in its place ("53" → "13").
std::string NormaliseToothCode(std::string_view code);

// The jaw code of a jaw registration's KAKNR: "ÖK" for 1, "UK" for any other
// number above 0, nullopt for 0 or less, blank or NULL. A jaw already written
// as its code ("ÖK", also "OK", or "UK", any letter case) is that code.
// Throws std::invalid_argument for any other text.
std::optional<std::string> JawCode(const FieldValue& kaknr);

// Upper case of the letters of ASCII and Latin-1 ("ö" → "Ö"); other
// characters as they are.
std::string ToUpperLatin(std::string_view text);

}  // namespace vardbro
