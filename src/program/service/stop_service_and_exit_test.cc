#include "program/service/stop_service_and_exit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <iostream>

#include "support/program.h"
#include "support/temp_dir.h"

namespace vardbro {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

void ReportToStderr(const std::string& text) { std::cerr << text << std::endl; }

ProgramFolders ScriptsIn(const std::filesystem::path& folder) {
  return {.logs = {}, .answersNotKept = {}, .scripts = folder, .scriptsFolderIsOurs = false};
}

// The site's own stop script stays as it is, so this one only leaves a mark
// instead of asking systemd to stop anything.
// The ending process is a fork of this one (no other thread runs here), so
// it sees the same directory.
TEST(StopServiceAndExitTest, StartsTheStopScriptAndEndsWithZero) {
  GTEST_FLAG_SET(death_test_style, "fast");
  TempDir scriptsFolder;
  WriteFile(scriptsFolder / "StopNorvidaVardbroService.sh",
            "#!/bin/sh\npwd -P > stopped.tmp && mv stopped.tmp stopped\n");

  EXPECT_EXIT(StopServiceAndExit(ScriptsIn(scriptsFolder.Path()), ReportToStderr), ::testing::ExitedWithCode(0), "^$");

  ASSERT_TRUE(
      testing::WaitUntil([&] { return std::filesystem::exists(scriptsFolder / "stopped"); }, std::chrono::seconds(30)));
  EXPECT_EQ(ReadFile(scriptsFolder / "stopped"), std::filesystem::canonical(scriptsFolder.Path()).string() + "\n");
}

// systemd does not restart a service that ended with 0, so the stop happens
// even when the script cannot run; the reason is reported.
TEST(StopServiceAndExitTest, AScriptThatCannotStartIsReportedAndTheProcessEndsAllTheSame) {
  GTEST_FLAG_SET(death_test_style, "fast");
  TempDir scriptsFolder;
  const std::filesystem::path script = scriptsFolder / "StopNorvidaVardbroService.sh";
  WriteFile(script, "#!/bin/sh\ntouch stopped\n");
  chmod(script.c_str(), 0777);

  EXPECT_EXIT(StopServiceAndExit(ScriptsIn(scriptsFolder.Path()), ReportToStderr), ::testing::ExitedWithCode(0),
              "The service's stop script could not be started: refusing to start .*others may write to it");
  EXPECT_FALSE(std::filesystem::exists(scriptsFolder / "stopped"));
}

}  // namespace
}  // namespace vardbro
