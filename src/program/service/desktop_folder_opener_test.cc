#include "program/service/desktop_folder_opener.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "support/program.h"
#include "support/temp_dir.h"

namespace vardbro {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// PATH holds only the given directory while the test runs, so that the
// desktop's opener there is the one found.
class PathOf {
 public:
  explicit PathOf(const std::filesystem::path& directory) {
    if (const char* path = std::getenv("PATH")) saved_ = path;
    setenv("PATH", directory.c_str(), 1);
  }
  ~PathOf() {
    if (saved_) {
      setenv("PATH", saved_->c_str(), 1);
    } else {
      unsetenv("PATH");
    }
  }

 private:
  std::optional<std::string> saved_;
};

// xdg-open stands in for the desktop's file manager here; it notes where it
// was started and what it was asked to show.
TEST(DesktopFolderOpenerTest, StartsXdgOpenInTheFolder) {
  TempDir bin;
  TempDir logs;
  // Shell builtins only: PATH holds nothing else.
  WriteFile(bin / "xdg-open", "#!/bin/sh\necho \"$(pwd -P) $1\" > \"$1/opened\"\n");
  chmod((bin / "xdg-open").c_str(), 0755);
  PathOf path(bin.Path());

  DesktopFolderOpener().Open(logs.Path());

  ASSERT_TRUE(testing::WaitUntil(
      [&] { return std::filesystem::exists(logs / "opened") && ReadFile(logs / "opened").ends_with("\n"); },
      std::chrono::seconds(30)));
  const std::string folder = std::filesystem::canonical(logs.Path()).string();
  EXPECT_EQ(ReadFile(logs / "opened"), folder + " " + logs.Path().string() + "\n");
}

TEST(DesktopFolderOpenerTest, WithoutXdgOpenTheOperatorIsToldWhatIsMissing) {
  TempDir empty;
  PathOf path(empty.Path());
  try {
    DesktopFolderOpener().Open(empty.Path());
    ADD_FAILURE() << "no error without xdg-open";
  } catch (const std::runtime_error& error) {
    EXPECT_THAT(error.what(), ::testing::HasSubstr("xdg-open is not installed (Debian package xdg-utils)"));
  }
}

}  // namespace
}  // namespace vardbro
