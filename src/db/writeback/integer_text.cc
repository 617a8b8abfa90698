/*
 * Returns ParseInteger's value, or throws std::invalid_argument quoting `what` and the offending
 * text.
 */
#include "db/writeback/integer_text.h"

#include <stdexcept>
#include <string>

#include "util/text.h"

namespace vardbro {

int32_t RowNumberFromText(std::string_view text, std::string_view what) {
  if (const auto number = ParseInteger(text)) return *number;
  throw std::invalid_argument(std::string(what) + ": \"" + std::string(text) + "\" is not a whole number");
}

}  // namespace vardbro
