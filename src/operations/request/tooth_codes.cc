/*
 * Derives the two-character tooth and position codes: RowCode picks the source (named tooth, then
 * jaw, then the treatment's own field), ToUpperLatin raises the case, and NormaliseToothCode keeps
 * the length and maps primary-tooth numbers to permanent ones.
 */
#include "operations/request/tooth_codes.h"

#include <stdexcept>

#include "util/text.h"

namespace vardbro {

namespace {

constexpr std::string_view kUpperJaw = "\xC3\x96K";  // "ÖK"
constexpr std::string_view kLowerJaw = "UK";
constexpr std::string_view kNotApplicable = "NA";

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so "ÖK" counts as 2 though it
// is 3 bytes.
size_t CharacterCount(std::string_view text) {
  size_t count = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The code of the row: `name` when tandnamn is filled in, else the jaw, else
// `number`.
std::string RowCode(const ToothPlace& place, std::string_view name, std::string_view number) {
  // The test is on toothName even when the code comes from tandpos, so a filled tooth name with a
  // blank position gives "NA" rather than falling through to the jaw.
  if (!Trim(place.toothName).empty()) return NormaliseToothCode(ToUpperLatin(Trim(name)));
  // A jaw that is absent, NULL or 0 or less gives nullopt and falls through to `number`; JawCode's
  // exception for unreadable text propagates.
  if (const std::optional<std::string> jaw = place.jaw ? JawCode(*place.jaw) : std::nullopt) return *jaw;
  const std::string code = ToUpperLatin(Trim(number));
  return code.empty() ? std::string(kNotApplicable) : NormaliseToothCode(code);
}

}  // namespace

std::string ToUpperLatin(std::string_view text) {
  std::string upper(text);
  for (size_t i = 0; i < upper.size(); ++i) {
    char& c = upper[i];
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (c == '\xC3' && i + 1 < upper.size()) {
      // U+00E0 … U+00FE (but not U+00F7, the division sign) are the small
      // letters of Latin-1; their capitals are 0x20 lower.
      const auto next = static_cast<unsigned char>(upper[i + 1]);
      // Only the second byte of the pair changes, and ++i skips it so it is never read as a lead
      // byte.
      if (next >= 0xA0 && next <= 0xBE && next != 0xB7) upper[i + 1] = static_cast<char>(next - 0x20);
      ++i;
    }
  }
  return upper;
}

std::string NormaliseToothCode(std::string_view code) {
  if (CharacterCount(code) != 2) return std::string(kNotApplicable);
  if (code.size() == 2 && IsDigit(code[0]) && IsDigit(code[1])) {
    const int number = (code[0] - '0') * 10 + (code[1] - '0');
    // With "53": 53 > 50, so 53 - 40 gives "13"; "50" stays as it is.
    if (number > 50) return std::to_string(number - 40);
  }
  return std::string(code);
}

std::optional<std::string> JawCode(const FieldValue& kaknr) {
  if (kaknr.ValueKind() == FieldValue::Kind::Text) {
    const std::string text = kaknr.AsString();
    const std::string upper = ToUpperLatin(Trim(text));
    if (upper == kUpperJaw || upper == "OK") return std::string(kUpperJaw);  // also without the diaeresis
    if (upper == kLowerJaw) return upper;
    if (upper.empty()) return std::nullopt;
    if (!ParseInteger(upper)) throw std::invalid_argument("KAKNR '" + text + "' names no jaw");
  }
  // Integers and numeric text both reach here: 1 gives "ÖK", 2 or more gives "UK", and 0 or less
  // gives none.
  const int64_t jaw = kaknr.AsInteger();
  if (jaw <= 0) return std::nullopt;
  return std::string(jaw == 1 ? kUpperJaw : kLowerJaw);
}

std::string ToothCode(const ToothPlace& place) { return RowCode(place, place.toothName, place.treatmentTooth); }

std::string PositionCode(const ToothPlace& place) {
  return RowCode(place, place.toothPosition, place.treatmentPosition);
}

}  // namespace vardbro
