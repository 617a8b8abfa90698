#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "db/query/field_value.h"

// Amounts as FK and the callers hand them over (texts such as "1234.50", with
// "." as the only decimal separator, whatever the machine's locale), and as
// the log lines show them.
namespace vardbro {

// Throws std::invalid_argument naming `what` and the text when the text is no
// amount; an amount is never guessed.
Currency AmountFromText(std::string_view text, std::string_view what);
// nullopt for an empty or blank text (the amount was not given); otherwise as
// AmountFromText.
std::optional<Currency> AmountWhenGiven(std::string_view text, std::string_view what);

// The amount as every log line writes it, in the Swedish form and without the
// machine's locale: "1 234,50 kr", "-0,05 kr" (a plain space between
// thousands, always two decimals, rounded half away from zero).
std::string CurrencyText(Currency amount);

}  // namespace vardbro
