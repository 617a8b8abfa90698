#pragma once

#include <cstdint>
#include <string_view>

namespace vardbro {

// A number that names a row (an item-id, a basket or therapy number) given as
// text; throws std::invalid_argument naming `what` and the text when it is no
// whole number, so no statement runs with a guessed key.
int32_t RowNumberFromText(std::string_view text, std::string_view what);

}  // namespace vardbro
