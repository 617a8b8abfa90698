/*
 * Compares dotted version strings without converting them to integers. PartsOf splits a string at
 * dots, refuses any empty or non-digit part, and strips leading zeros. CompareVersions then walks
 * both part lists, pads the shorter one with "0", and returns at the first part that differs, with
 * CompareParts ordering each pair by length and then by digits.
 */
#include "program/update/version_order.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vardbro {

namespace {

// This accepts only ASCII '0' to '9'; digits from other scripts are refused.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The parts with their leading zeros dropped, so that numbers of any length
// compare by length first and then digit by digit, without overflow.
std::optional<std::vector<std::string_view>> PartsOf(std::string_view version) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t dot = version.find('.', start);
    std::string_view part = version.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // An empty part catches "", "5..0", "5.0." and ".5" alike.
    if (part.empty() || !std::all_of(part.begin(), part.end(), IsDigit)) return std::nullopt;
    while (part.size() > 1 && part.front() == '0') part.remove_prefix(1);
    // The size > 1 guard keeps "000" as "0" rather than an empty part.
    parts.push_back(part);
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

// After zero stripping, the longer digit string is the larger number: "10" beats "9" on length.
// Strings of equal length compare digit by digit, just as the numbers would.
std::strong_ordering CompareParts(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) return left.size() <=> right.size();
  return left.compare(right) <=> 0;
}

}  // namespace

std::optional<std::strong_ordering> CompareVersions(std::string_view left, std::string_view right) {
  const auto leftParts = PartsOf(left);
  const auto rightParts = PartsOf(right);
  if (!leftParts || !rightParts) return std::nullopt;
  const size_t count = std::max(leftParts->size(), rightParts->size());
  for (size_t i = 0; i < count; ++i) {
    // Padding with "0" makes "5.0" equal "5.0.0": the third parts compare "0" with "0".
    const std::string_view l = i < leftParts->size() ? (*leftParts)[i] : "0";
    const std::string_view r = i < rightParts->size() ? (*rightParts)[i] : "0";
    if (const auto order = CompareParts(l, r); order != 0) return order;
  }
  return std::strong_ordering::equal;
}

}  // namespace vardbro
