#pragma once

#include <compare>
#include <optional>
#include <string_view>

namespace vardbro {

// The order of two product versions, part by part from the left, each part a
// number: 5.0.10 < 5.1.0, 4.26.0 < 5.0.0, and a missing part counts as 0, so
// 5.0 equals 5.0.0. Parts may be of any length. nullopt when either version
// has a part that is empty or not all digits ("5.0.0beta", "5..0", ""): such
// a version cannot be shown to be newer than another.
std::optional<std::strong_ordering> CompareVersions(std::string_view left, std::string_view right);

}  // namespace vardbro
