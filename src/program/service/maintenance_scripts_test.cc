/*
 * Tests the maintenance scripts: their exact text, that they are written with mode 0755 only when
 * absent, that LaunchDetached runs a script in the given directory, and that it refuses a missing
 * script, one others may write, a symlink and a missing working directory.
 */
#include "program/service/maintenance_scripts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "support/temp_dir.h"

namespace vardbro {
namespace {

using ::testing::HasSubstr;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

TEST(MaintenanceScriptsTest, ScriptsStopAndStartTheService) {
  // The service name norvidafk comes from kServiceName.
  EXPECT_EQ(RestartScriptText(), "#!/bin/sh\nsystemctl stop norvidafk\nsleep 5\nsystemctl start norvidafk\n");
  EXPECT_EQ(StopScriptText(), "#!/bin/sh\nsystemctl stop norvidafk\n");
}

TEST(MaintenanceScriptsTest, ScriptsAreWrittenOnlyWhenMissing) {
  TempDir directory;
  const std::filesystem::path restart = WriteRestartScriptIfMissing(directory.Path());
  const std::filesystem::path stop = WriteStopScriptIfMissing(directory.Path());
  EXPECT_EQ(restart, directory / "RestartVardbro.sh");
  EXPECT_EQ(stop, directory / "StopNorvidaVardbroService.sh");
  EXPECT_EQ(ReadFile(restart), RestartScriptText());
  EXPECT_EQ(ReadFile(stop), StopScriptText());
  EXPECT_EQ(std::filesystem::status(restart).permissions(), std::filesystem::perms(0755));

  // A script of the site's own stays exactly as it is.
  WriteFile(restart, "#!/bin/sh\necho our own\n");
  EXPECT_EQ(WriteRestartScriptIfMissing(directory.Path()), restart);
  EXPECT_EQ(ReadFile(restart), "#!/bin/sh\necho our own\n");
  // Exactly two entries, so no second copy or temporary file appeared beside the existing script.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.Path()), std::filesystem::directory_iterator()),
            2);
}

// Waits for a file the detached script writes; the bound only keeps a broken
// launch from hanging the test.
bool AppearsWithin(const std::filesystem::path& file, std::chrono::seconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < deadline) {
    // An existing but empty file does not count, so a file caught between its creation and its
    // first write is still waited on.
    if (std::filesystem::exists(file) && !ReadFile(file).empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(LaunchDetachedTest, RunsTheScriptInTheWorkingDirectory) {
  TempDir scripts;
  TempDir work;
  const std::filesystem::path script = scripts / "marker.sh";
  // pwd -P prints the physical path, which is why the expectation uses canonical; the mv makes the
  // marker appear only once it is complete.
  WriteFile(script, "#!/bin/sh\npwd -P > marker.tmp && mv marker.tmp marker\n");
  chmod(script.c_str(), 0644);  // run through /bin/sh; needs no execute bit

  LaunchDetached(script, work.Path());

  ASSERT_TRUE(AppearsWithin(work / "marker", std::chrono::seconds(30)));
  EXPECT_EQ(ReadFile(work / "marker"), std::filesystem::canonical(work.Path()).string() + "\n");
}

TEST(LaunchDetachedTest, RefusesWhatItCannotOrMustNotRun) {
  TempDir directory;
  const std::filesystem::path script = directory / "script.sh";
  // The script does not exist yet, so lstat fails and a system_error is thrown.
  EXPECT_THROW(LaunchDetached(script, directory.Path()), std::system_error) << "missing";

  WriteFile(script, "#!/bin/sh\ntouch ran\n");
  // Mode 0775 gives the group write access, which is refused.
  chmod(script.c_str(), 0775);
  try {
    LaunchDetached(script, directory.Path());
    ADD_FAILURE() << "a script others may change was started";
  } catch (const std::runtime_error& error) {
    EXPECT_THAT(error.what(), HasSubstr("others may write"));
    EXPECT_THAT(error.what(), HasSubstr(script.string()));
  }

  chmod(script.c_str(), 0755);
  std::filesystem::create_symlink(script, directory / "link.sh");
  // A symlink is refused because the check uses lstat, which sees the link itself rather than a
  // regular file.
  EXPECT_THROW(LaunchDetached(directory / "link.sh", directory.Path()), std::runtime_error);

  EXPECT_THROW(LaunchDetached(script, directory / "no such dir"), std::runtime_error);
  // None of the refused calls ran the script, so its touch never happened.
  EXPECT_FALSE(std::filesystem::exists(directory / "ran"));
}

}  // namespace
}  // namespace vardbro
