/*
 * Tests ServiceFolders against LOGS_DIRECTORY and STATE_DIRECTORY and ApplicationFolders against
 * TMPDIR. ScopedVariable sets each variable only for one scope, so every case starts from, and
 * leaves, the environment as it found it.
 */
#include "util/program_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vardbro {
namespace {

// Sets (or, with nullopt, removes) an environment variable for one scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    // The previous value is copied into a string at once, since a later setenv may invalidate the
    // pointer getenv returned.
    if (const char* previous = std::getenv(name)) previous_ = previous;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  // Restores the earlier value, or removes the variable when it had none.
  ~ScopedVariable() {
    if (previous_) {
      setenv(name_, previous_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, so copying is deleted.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  // Only the pointer is kept; the name must outlive the object, as string literals do here.
  const char* name_;
  std::optional<std::string> previous_;
};

// systemd names absolute folders, several separated by ":"; anything else
// is not its doing and leaves the service's own defaults.
TEST(ProgramFoldersTest, TheServiceTakesTheFirstFolderSystemdNames) {
  const struct {
    std::optional<std::string> logs;
    std::optional<std::string> state;
    const char* expectedLogs;
    const char* expectedState;
  } cases[] = {
      {std::nullopt, std::nullopt, "/var/log/vardbro", "/var/lib/vardbro"},
      {"/run/logs/vardbro", "/srv/state", "/run/logs/vardbro", "/srv/state"},
      {"/var/log/vardbro:/var/log/other", "/var/lib/vardbro:/var/lib/other", "/var/log/vardbro", "/var/lib/vardbro"},
      {"", "", "/var/log/vardbro", "/var/lib/vardbro"},
      {"logs", "state", "/var/log/vardbro", "/var/lib/vardbro"},
      {":/var/log/x", ":/var/lib/x", "/var/log/vardbro", "/var/lib/vardbro"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logs.value_or("(unset)") + " " + c.state.value_or("(unset)"));
    ScopedVariable logs("LOGS_DIRECTORY", c.logs);
    // Destroyed in reverse order at the end of each iteration, so the next case sees the original
    // environment.
    ScopedVariable state("STATE_DIRECTORY", c.state);
    const ProgramFolders folders = ServiceFolders();
    EXPECT_EQ(folders.logs, c.expectedLogs);
    EXPECT_EQ(folders.scripts, c.expectedState);
    EXPECT_EQ(folders.answersNotKept, std::filesystem::path(c.expectedState) / "NV_Vardbro_AnswersNotKept");
    EXPECT_TRUE(folders.scriptsFolderIsOurs);
  }
}

TEST(ProgramFoldersTest, AnApplicationKeepsItsFilesBelowTheTemporaryDirectory) {
  ScopedVariable temporary("TMPDIR", "/home/clinic/tmp");
  // Set to show that an application ignores systemd's log folder.
  ScopedVariable logs("LOGS_DIRECTORY", "/var/log/vardbro");
  const ProgramFolders folders = ApplicationFolders();
  EXPECT_EQ(folders.logs, "/home/clinic/tmp/NV_Vardbro_LoggDir");
  EXPECT_EQ(folders.answersNotKept, "/home/clinic/tmp/NV_Vardbro_AnswersNotKept");
  EXPECT_EQ(folders.scripts, "/home/clinic/tmp");
  EXPECT_FALSE(folders.scriptsFolderIsOurs) << "a temporary directory may be shared";

  // Inside the same scope TMPDIR is removed, and the expected path shows /tmp then stands in for
  // the temporary directory.
  ScopedVariable unset("TMPDIR", std::nullopt);
  EXPECT_EQ(ApplicationFolders().logs, "/tmp/NV_Vardbro_LoggDir");
}

}  // namespace
}  // namespace vardbro
