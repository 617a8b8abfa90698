/*
 * Tests the child-process helpers against real programs. sh supplies exit statuses and a death by
 * signal. The tests also cover the PATH search and StartDetached's reporting, through its pipe, of
 * an exec failure and of a missing working directory.
 */
#include "program/service/child_process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <system_error>

#include "support/temp_dir.h"

namespace vardbro {
namespace {

using ::testing::HasSubstr;

TEST(ChildProcessTest, RunAndWaitGivesTheExitStatus) {
  EXPECT_EQ(RunAndWait({"sh", "-c", "exit 0"}), 0);
  EXPECT_EQ(RunAndWait({"sh", "-c", "exit 3"}), 3);
  // The shell kills itself with SIGKILL, so WIFSIGNALED holds and RunAndWait throws instead of
  // returning a status.
  EXPECT_THROW(RunAndWait({"sh", "-c", "kill -9 $$"}), std::runtime_error);
  EXPECT_THROW(RunAndWait({"vardbro-no-such-program"}), std::system_error);
}

TEST(ChildProcessTest, FindProgramLooksInThePath) {
  const auto shell = FindProgram("sh");
  ASSERT_TRUE(shell);
  EXPECT_TRUE(shell->is_absolute());
  EXPECT_FALSE(FindProgram("vardbro-no-such-program"));
}

TEST(ChildProcessTest, StartDetachedReportsWhatFailedInTheNewProcess) {
  testing::TempDir directory;
  try {
    StartDetached({"/no/such/program"}, directory.Path());
    ADD_FAILURE() << "no error";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    EXPECT_THAT(error.what(), HasSubstr("/no/such/program"));
  }
  EXPECT_THROW(StartDetached({"/bin/sh", "-c", "true"}, directory / "missing"), std::system_error);
}

}  // namespace
}  // namespace vardbro
