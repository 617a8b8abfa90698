#pragma once

#include <optional>
#include <string>
#include <string_view>

// Base64 with the standard alphabet ("+" and "/"), "=" as fill and no line
// breaks.
namespace vardbro {

std::string Base64Encode(std::string_view bytes);

// Strict: nullopt for a character outside the alphabet (line breaks and
// blanks included), a length that is not a multiple of 4, or fill characters
// anywhere but in the last one or two places. Bits beyond the last whole byte
// are ignored.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace vardbro
