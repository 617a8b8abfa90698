/*
 * Converts amount texts to Currency and back: reading goes through ParseCurrency and throws with
 * the field's name, and writing rounds ten-thousandths to hundredths before grouping the digits.
 */
#include "db/writeback/amount_text.h"

#include <cstdint>
#include <stdexcept>

#include "util/text.h"

namespace vardbro {

Currency AmountFromText(std::string_view text, std::string_view what) {
  if (const auto amount = ParseCurrency(text)) return *amount;
  throw std::invalid_argument(std::string(what) + ": \"" + std::string(text) + "\" is not an amount");
}

std::optional<Currency> AmountWhenGiven(std::string_view text, std::string_view what) {
  if (Trim(text).empty()) return std::nullopt;
  return AmountFromText(text, what);
}

std::string CurrencyText(Currency amount) {
  const bool negative = amount.units < 0;
  // The negation is done in unsigned arithmetic, so even the most negative units value has a
  // magnitude.
  const uint64_t magnitude =
      negative ? uint64_t{0} - static_cast<uint64_t>(amount.units) : static_cast<uint64_t>(amount.units);
  // Ten-thousandths to hundredths.
  const uint64_t cents = magnitude / 100 + (magnitude % 100 >= 50 ? 1 : 0);
  std::string whole = std::to_string(cents / 100);
  // Spaces are inserted from the right: 1234567 becomes 1 234 567.
  for (size_t i = whole.size(); i > 3; i -= 3) whole.insert(i - 3, " ");
  const uint64_t fraction = cents % 100;
  // A sum that rounds to zero gets no minus sign, so -49 prints as 0,00 kr.
  return std::string(negative && cents != 0 ? "-" : "") + whole + "," + (fraction < 10 ? "0" : "") +
         std::to_string(fraction) + " kr";
}

}  // namespace vardbro
