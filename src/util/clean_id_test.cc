/*
 * Checks that CleanId trims the ends and drops all hyphens, while inner blanks stay.
 */
#include "util/clean_id.h"

#include <gtest/gtest.h>

namespace vardbro {
namespace {

TEST(CleanIdTest, TrimsAndRemovesEveryHyphen) {
  EXPECT_EQ(CleanId(" 556677-8899\t"), "5566778899");
  EXPECT_EQ(CleanId("19-12-12-12-12"), "1912121212");
  EXPECT_EQ(CleanId("NO-010190 12345"), "NO010190 12345");  // inner blanks stay
  EXPECT_EQ(CleanId(" - "), "");
}

}  // namespace
}  // namespace vardbro
