/*
 * Tests the version text: where the carriage return goes, that the version reported equals the
 * stamp read back from the running executable, how versions become numbers, and how the block-wise
 * file reader finds a stamp. Stamps inside blocks and across the 1 MiB block boundary are found,
 * while bare and unterminated markers are rejected.
 */
#include "program/service/program_version.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace vardbro {
namespace {

TEST(ProgramVersionTest, CarriageReturnGoesInFrontOfBeta) {
  EXPECT_EQ(ProgramVersionFromProductVersion("4.26.0beta"), "4.26.0\rbeta");
  EXPECT_EQ(ProgramVersionFromProductVersion("4.26.0 beta2"), "4.26.0 \rbeta2");
  EXPECT_EQ(ProgramVersionFromProductVersion("4.26.0"), "4.26.0");
  EXPECT_EQ(ProgramVersionFromProductVersion("4.26.0Beta"), "4.26.0Beta");  // the test is case-sensitive
}

TEST(ProgramVersionTest, TheBuildCarriesAVersion) { EXPECT_FALSE(ReadVersionInfo().empty()); }

TEST(ProgramVersionTest, TheVersionReportedIsTheOneStampedInTheProgramFile) {
  // This reads the test binary's own bytes, so it fails if the stamp is missing from the file.
  EXPECT_EQ(ProductVersionOfFile("/proc/self/exe"), ReadVersionInfo());
}

TEST(ProgramVersionTest, VersionNumbersDropTheDots) {
  // "4.26.0beta" gives "4260beta" once its dots are dropped; like "" and "five", it is not an
  // integer and falls back to 1.
  const std::vector<std::pair<std::string, int>> cases = {{"4.26.0", 4260},  {"5.0.0", 500}, {"5.0.12", 5012},
                                                          {"4.26.0beta", 1}, {"", 1},        {"five", 1}};
  for (const auto& [version, number] : cases) EXPECT_EQ(VersionNumberOf(version), number) << version;
}

// A stamp anywhere in a file, also across the reader's blocks; the bare
// marker (as the reading code holds it) and a stamp without its end are not
// versions.
TEST(ProgramVersionTest, TheStampIsFoundWhereverItLies) {
  const testing::TempDir dir;
  const auto fileWith = [&](const std::string& name, const std::string& content) {
    testing::WriteFile(dir / name, content);
    return dir / name;
  };
  const std::string marker(kProductVersionMarker);
  const std::string junk(std::string(3, '\0') + "\x7f" + "ELF");
  // The first marker is followed at once by the zero byte, so its version is empty; the search
  // goes on and finds the second marker.
  EXPECT_EQ(ProductVersionOfFile(fileWith(
                "plain", junk + marker + std::string(1, '\0') + marker + "5.0.1" + std::string(1, '\0') + junk)),
            "5.0.1");
  // The marker starts 10 bytes before the first 1 MiB block ends. After the first read only part
  // of it is in the window. The 256-byte overlap keeps that part, and the second read completes
  // it.
  const std::string across = std::string((1 << 20) - 10, 'x') + marker + "6.1.0" + std::string(1, '\0');
  EXPECT_EQ(ProductVersionOfFile(fileWith("across", across)), "6.1.0");
  EXPECT_EQ(ProductVersionOfFile(fileWith("bare", junk + marker + std::string(1, '\0'))), std::nullopt);
  // Without the closing zero byte, no version is accepted.
  EXPECT_EQ(ProductVersionOfFile(fileWith("unended", junk + marker + "5.0.1")), std::nullopt);
  EXPECT_EQ(ProductVersionOfFile(dir.Path() / "missing"), std::nullopt);
}

}  // namespace
}  // namespace vardbro
