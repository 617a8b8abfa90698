/*
 * Tests the hand-over: the built command line parses back as a close-old start on the same
 * settings file; a restart clears the active state, starts the new instance and exits with code 1;
 * and a failed start throws and leaves the form active.
 */
#include "program/service/hand_over.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "program/service/command_line.h"
#include "support/temp_dir.h"
#include "util/event_loop.h"

namespace vardbro {
namespace {

TEST(HandOverTest, TheNewInstanceTakesItsCommandLineAsAHandOverOnTheSameSettings) {
  const std::vector<std::string> command = HandOverCommand("/opt/vardbro/vardbro", 4321, "/srv/vardbro.reg");
  std::vector<const char*> argv;
  // The pointers in argv point into command's strings, so command must outlive the parse.
  for (const std::string& argument : command) argv.push_back(argument.c_str());
  const CommandLine parsed = ParseCommandLine(static_cast<int>(argv.size()), argv.data());

  EXPECT_EQ(command.front(), "/opt/vardbro/vardbro");
  EXPECT_EQ(ModeOf(parsed.arguments), RunMode::Application);
  EXPECT_TRUE(IsCloseOld(parsed.arguments));
  EXPECT_EQ(CloseOldProcessId(parsed.arguments), 4321);
  EXPECT_EQ(parsed.registryFile, std::filesystem::path("/srv/vardbro.reg"));
}

// A switch that says on stderr when it is stopped, where a death test sees it.
class AnnouncingSwitch final : public ServingSwitch {
 public:
  void StartServing() override { ++starts; }
  // Written to stderr because EXPECT_EXIT matches its pattern against the dying child's stderr,
  // where a counter would be lost along with the child.
  void StopServing() override { std::fputs("serving stopped\n", stderr); }
  int starts = 0;
};

// The tray window's model with "Vardbro aktiv" ticked; its loop never runs.
struct TickedForm {
  TickedForm() {
    form.AttachServing(serving);
    form.SetActive(true);
  }
  EventLoop loop;
  TrayWindowModel form{loop, {}};
  AnnouncingSwitch serving;
};

TEST(HandOverDeathTest, ClearsVardbroAktivStartsTheNewInstanceAndEndsWithExitCode1) {
  const testing::TempDir dir;
  const std::filesystem::path program = dir / "vardbro";
  const std::filesystem::path started = dir / "started.txt";
  // A stand-in for the program that writes down how it was started.
  testing::WriteFile(program, "#!/bin/sh\necho \"$@\" > \"$0.args\" && mv \"$0.args\" " + started.string() + "\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  TickedForm ticked;

  EXPECT_EXIT(RestartByHandOver(&ticked.form, program, dir / "vardbro.reg"), ::testing::ExitedWithCode(1),
              "serving stopped");

  // Polls at most 100 times at 100 ms, ten seconds in all, since the detached script may finish
  // after the child has exited.
  for (int waited = 0; waited < 100 && !std::filesystem::exists(started); ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_THAT(testing::ReadFile(started),
              ::testing::MatchesRegex("CLOSEOLD [1-9][0-9]* --registry " + (dir / "vardbro.reg").string() + "\n"));
}

TEST(HandOverTest, ANewInstanceThatCannotStartLeavesTheProgramServing) {
  TickedForm ticked;
  EXPECT_THROW(RestartByHandOver(&ticked.form, "/nonexistent/vardbro", "/srv/vardbro.reg"), std::system_error);
  EXPECT_TRUE(ticked.form.Active());
  // There are two starts: one from SetActive(true) in TickedForm and one from the restore after
  // the failed start.
  EXPECT_EQ(ticked.serving.starts, 2);
}

}  // namespace
}  // namespace vardbro
