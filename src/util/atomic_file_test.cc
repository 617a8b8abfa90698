/*
 * Checks that WriteFileReplacingChecked shows the check the staged new contents, and replaces the
 * file only when the check returns.
 */
#include "util/atomic_file.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/temp_dir.h"

namespace vardbro {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

TEST(AtomicFileTest, ACheckedReplacementHappensOnlyWhenTheCheckOfTheNewFilePasses) {
  TempDir dir;
  const auto file = dir / "settings";
  WriteFile(file, "old");

  std::string seen;
  WriteFileReplacingChecked(file, "new", 0600, std::nullopt,
                            [&](const std::filesystem::path& staged) { seen = ReadFile(staged); });
  EXPECT_EQ(seen, "new");
  EXPECT_EQ(ReadFile(file), "new");

  // A throwing check must pass its exception through and leave the old contents in place.
  EXPECT_THROW(WriteFileReplacingChecked(file, "broken", 0600, std::nullopt,
                                         [](const std::filesystem::path&) { throw std::runtime_error("no"); }),
               std::runtime_error);
  EXPECT_EQ(ReadFile(file), "new");
  // Only the target may remain in the directory, which shows that the staged temporary file was
  // removed.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    EXPECT_EQ(entry.path().filename(), "settings") << "left behind: " << entry.path();
  }
}

}  // namespace
}  // namespace vardbro
