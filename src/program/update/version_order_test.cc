/*
 * Checks CompareVersions against a table of pairs. Each ordered case is also checked with its
 * arguments swapped, expecting the reverse order. Cases expecting nullopt are checked in the given
 * order only.
 */
#include "program/update/version_order.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vardbro {
namespace {

TEST(VersionOrderTest, VersionsCompareNumberByNumberFromTheLeft) {
  struct Case {
    const char* left;
    const char* right;
    // nullopt here means at least one side is not a valid version.
    std::optional<std::strong_ordering> order;
  };
  const auto less = std::strong_ordering::less;
  const auto equal = std::strong_ordering::equal;
  const auto greater = std::strong_ordering::greater;
  const std::vector<Case> cases = {
      {"5.0.10", "5.1.0", less},  // a dots-dropped number would say 5010 > 510
      {"4.26.0", "5.0.0", less},  // and 4260 > 500
      {"5.1.0", "4.26.0", greater},
      {"5.0.1", "5.0.0", greater},
      {"5.0.0", "5.0.0", equal},
      {"5.0", "5.0.0", equal},  // a missing part is 0
      {"5", "5.0.1", less},
      {"05.000.1", "5.0.1", equal},                                             // leading zeros are no value
      {"5.0.99999999999999999999999", "5.0.99999999999999999999998", greater},  // beyond any integer type
      {"10.0.0", "9.99.99", greater},
      {"5.0.0beta", "5.0.0", std::nullopt},
      {"5.0.0", "5.0.0 beta2", std::nullopt},
      {"5..0", "5.0.0", std::nullopt},
      {"5.0.", "5.0.0", std::nullopt},
      {".5", "5", std::nullopt},
      {"", "5.0.0", std::nullopt},
      {"-1.0", "5.0.0", std::nullopt},
      {"+5.0", "5.0.0", std::nullopt},
      {"5.0.0", "٥.0.0", std::nullopt},  // digits of other scripts are not numbers here
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareVersions(c.left, c.right), c.order) << c.left << " vs " << c.right;
    if (!c.order) continue;
    // less becomes greater, greater becomes less, and equal stays equal; this is the only mapping
    // checked for swapped arguments.
    const auto reversed = *c.order == less ? greater : *c.order == greater ? less : equal;
    EXPECT_EQ(CompareVersions(c.right, c.left), reversed) << c.right << " vs " << c.left;
  }
}

}  // namespace
}  // namespace vardbro
