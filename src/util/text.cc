/*
 * ASCII-only text helpers: trimming, case-insensitive comparison and search, case conversion,
 * marker extraction, replacement, and parsing of hex digits and integers. CutToUtf16Units measures
 * UTF-8 in UTF-16 units. Case folding goes through LowerAscii, so bytes of 0x80 and above always
 * compare exactly. Trim and TextBetweenMarkers return views into their argument, which must
 * outlive the result.
 */
#include "util/text.h"

#include <algorithm>
#include <charconv>

namespace vardbro {

namespace {

// The cast keeps bytes of 0x80 and above (UTF-8 parts, Windows-1252 letters) out of the blanks; as
// signed char they would be negative and so at most 32.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool IEquals(std::string_view a, std::string_view b) {
  // ranges::equal also compares lengths, so "Service" and "SERVICES" differ.
  return std::ranges::equal(a, b, [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

bool IContains(std::string_view haystack, std::string_view needle) {
  // ranges::search returns an empty range at the start for an empty needle, which the test below
  // would read as not found; hence the explicit true.
  if (needle.empty()) return true;
  const auto same = [](char x, char y) { return LowerAscii(x) == LowerAscii(y); };
  return !std::ranges::search(haystack, needle, same).empty();
}

std::string ToUpperAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

std::string ToLowerAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = LowerAscii(c);
  return result;
}

std::string_view TextBetweenMarkers(std::string_view text, std::string_view startMarker, std::string_view endMarker) {
  const size_t start = text.find(startMarker);
  if (start == std::string_view::npos) return {};
  const std::string_view rest = text.substr(start + startMarker.size());
  // With no end marker, find gives npos, and substr(0, npos) keeps the whole rest.
  return rest.substr(0, rest.find(endMarker));
}

bool Contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string result;
  // An empty pattern would match at every position without advancing the search.
  if (from.empty()) return std::string(text);
  size_t start = 0;
  // The search resumes after each match, so matches never overlap and the leftmost wins: "aaa"
  // with "aa" gives "ba".
  for (size_t hit; (hit = text.find(from, start)) != std::string_view::npos; start = hit + from.size()) {
    result.append(text.substr(start, hit - start)).append(to);
  }
  result.append(text.substr(start));
  return result;
}

std::optional<uint8_t> HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

std::optional<int32_t> ParseInteger(std::string_view text) {
  text = Trim(text);
  // from_chars accepts no leading '+', so it is removed here.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [last, error] = std::from_chars(text.data(), end, value);
  // Empty text (also a lone "+"), an out-of-range value such as "99999999999", and trailing
  // characters such as "a0" in "80a0" all give nullopt.
  if (text.empty() || error != std::errc() || last != end) return std::nullopt;
  return value;
}

std::string CutToUtf16Units(std::string text, size_t limit) {
  size_t units = 0;
  for (size_t pos = 0; pos < text.size();) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    // The lead byte gives the sequence length, and a four-byte sequence needs a surrogate pair.
    // For "a😀b" with limit 2, a makes 1 unit and the emoji 3, which is over, so the text is cut
    // before the emoji to "a".
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    units += length == 4 ? 2 : 1;
    if (units > limit) {
      text.resize(pos);
      break;
    }
    pos += length;
  }
  return text;
}

}  // namespace vardbro
