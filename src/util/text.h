#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vardbro {

// Removes leading and trailing characters with codes 0..32 (blanks and
// control characters), as settings and identifiers are compared.
std::string_view Trim(std::string_view text);

// ASCII letters compared without regard to case; other bytes exactly.
bool IEquals(std::string_view a, std::string_view b);
bool IContains(std::string_view haystack, std::string_view needle);
std::string ToUpperAscii(std::string_view text);
std::string ToLowerAscii(std::string_view text);

bool Contains(std::string_view haystack, std::string_view needle);
// The text after the first `startMarker` up to the next `endMarker` (the
// whole rest when there is none); empty when `startMarker` does not occur.
std::string_view TextBetweenMarkers(std::string_view text, std::string_view startMarker, std::string_view endMarker);
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// The UTF-8 text cut after `limit` UTF-16 units, the length a database column
// or the registry counts: a character outside the basic plane counts twice and
// is dropped whole when only half of it would fit; no character is split.
std::string CutToUtf16Units(std::string text, size_t limit);

// A whole decimal integer ("42", "-3", " 8080 "); nullopt for anything else
// (empty text, letters, a number that does not fit).
std::optional<int32_t> ParseInteger(std::string_view text);

// The value of one hexadecimal digit (either case); nullopt for any other
// character.
std::optional<uint8_t> HexDigitValue(char c);

}  // namespace vardbro
