/*
 * Checks where the carriage return goes, including the blank before "beta2", which stays in front
 * of the inserted carriage return, and that the build's version is not empty.
 */
#include "host/service/program_version.h"

#include <gtest/gtest.h>

namespace vardbro {
namespace {

TEST(ProgramVersionTest, CarriageReturnGoesInFrontOfBeta) {
  EXPECT_EQ(ProgramVersionFromProductVersion("4.26.0beta"), "4.26.0\rbeta");
  EXPECT_EQ(ProgramVersionFromProductVersion("4.26.0 beta2"), "4.26.0 \rbeta2");
  EXPECT_EQ(ProgramVersionFromProductVersion("4.26.0"), "4.26.0");
  EXPECT_EQ(ProgramVersionFromProductVersion("4.26.0Beta"), "4.26.0Beta");  // the test is case-sensitive
}

TEST(ProgramVersionTest, TheBuildCarriesAVersion) { EXPECT_FALSE(ReadVersionInfo().empty()); }

}  // namespace
}  // namespace vardbro
