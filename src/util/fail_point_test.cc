#include "util/fail_point.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace vardbro {
namespace {

// The point reads its variable once; each death test runs in a fresh child.
TEST(FailPointDeathTest, KillsOnTheNamedPassAndOnlyThere) {
  EXPECT_EXIT(
      {
        setenv("VARDBRO_FAIL_POINT", "kept:2", 1);
        FailPoint("other");
        FailPoint("kept");
        FailPoint("other");
        FailPoint("kept");
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGKILL), "");
  EXPECT_EXIT(
      {
        setenv("VARDBRO_FAIL_POINT", "kept:3", 1);
        FailPoint("kept");
        FailPoint("kept");
        std::exit(7);
      },
      ::testing::ExitedWithCode(7), "");
}

TEST(FailPointTest, DoesNothingWhenNoneIsArmed) {
  unsetenv("VARDBRO_FAIL_POINT");
  FailPoint("kept");
  SUCCEED();
}

}  // namespace
}  // namespace vardbro
