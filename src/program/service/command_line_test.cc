/*
 * Tests command-line parsing with table-driven cases. They cover run-mode switches and their
 * precedence, the CLOSEOLD process id, where own options may stand, which options are usage
 * errors, and the order option, variable, default for the settings file. Parse prepends a program
 * name because ParseCommandLine skips argv[0]. ScopedEnvironment keeps one block's environment
 * changes out of the other tests.
 */
#include "program/service/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>

#include "host/registry/settings.h"

namespace vardbro {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

CommandLine Parse(std::initializer_list<const char*> words) {
  std::vector<const char*> argv{"vardbro"};
  argv.insert(argv.end(), words);
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

struct ModeCase {
  std::vector<std::string> arguments;
  RunMode mode;
};

TEST(CommandLineTest, SwitchesSelectTheRunMode) {
  // Each case lists the leftover arguments and the expected mode. The bare words and the suffixed
  // names show that only a switch character followed by exactly the name counts.
  const std::vector<ModeCase> cases = {
      {{}, RunMode::Application},
      {{"/INSTALL"}, RunMode::Install},
      {{"-install"}, RunMode::Install},
      {{"\\Install"}, RunMode::Install},
      {{"/iNsTaLl"}, RunMode::Install},
      {{"INSTALL"}, RunMode::Application},    // a bare word is no switch
      {{"--install"}, RunMode::Application},  // the whole rest must be the name
      {{"/INSTALLX"}, RunMode::Application},
      {{"/"}, RunMode::Application},
      {{"/UNINSTALL"}, RunMode::Uninstall},
      {{"-uninstall"}, RunMode::Uninstall},
      {{"/SERVICE"}, RunMode::Service},
      {{"-service"}, RunMode::Service},
      {{"\\Service"}, RunMode::Service},
      {{"SERVICE"}, RunMode::Application},
      {{"/SERVICEX"}, RunMode::Application},
      {{"somefile.txt", "/service"}, RunMode::Service},  // any position
      {{"/SERVICE", "/INSTALL"}, RunMode::Install},
      {{"/SERVICE", "/UNINSTALL"}, RunMode::Uninstall},
      {{"CLOSEOLD", "1234"}, RunMode::Application},
  };
  for (const ModeCase& c : cases) {
    EXPECT_EQ(ModeOf(c.arguments), c.mode) << ::testing::PrintToString(c.arguments);
  }
}

struct CloseOldCase {
  std::vector<std::string> arguments;
  bool closeOld;
  pid_t pid;
};

TEST(CommandLineTest, CloseOldTakesTheProcessIdOnlyAsAWholeNumber) {
  // The rows reach each way CloseOldProcessId yields 0: a missing argument, text, zero, trailing
  // text, a leading space, a sign, an empty string and overflow. 2147483647 still parses.
  const std::vector<CloseOldCase> cases = {
      {{"CLOSEOLD", "4321"}, true, 4321},
      {{"CLOSEOLD"}, true, 0},
      {{"CLOSEOLD", "abc"}, true, 0},
      {{"CLOSEOLD", "0"}, true, 0},
      {{"CLOSEOLD", "12abc"}, true, 0},
      {{"CLOSEOLD", " 12"}, true, 0},
      {{"CLOSEOLD", "-5"}, true, 0},
      {{"CLOSEOLD", ""}, true, 0},
      {{"CLOSEOLD", "99999999999999999999"}, true, 0},
      {{"CLOSEOLD", "2147483647"}, true, 2147483647},
      {{"closeold", "4321"}, false, 0},   // exact spelling only
      {{"/CLOSEOLD", "4321"}, false, 0},  // no switch character
      {{"x", "CLOSEOLD"}, false, 0},      // first argument only
      {{}, false, 0},
  };
  for (const CloseOldCase& c : cases) {
    const std::string shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(IsCloseOld(c.arguments), c.closeOld) << shown;
    // The process id is checked only when IsCloseOld holds; for the other rows it is unused.
    if (c.closeOld) {
      EXPECT_EQ(CloseOldProcessId(c.arguments), c.pid) << shown;
    }
  }
}

TEST(CommandLineTest, OwnOptionsAreTakenOutWhereverTheyStand) {
  const CommandLine before = Parse({"--registry", "/srv/a.reg", "/SERVICE"});
  EXPECT_THAT(before.arguments, ElementsAre("/SERVICE"));
  EXPECT_EQ(before.registryFile, std::filesystem::path("/srv/a.reg"));
  EXPECT_FALSE(before.help);

  // An option after the plain arguments is still taken out, and the = form keeps a name with a
  // space in it as one path.
  const CommandLine after = Parse({"CLOSEOLD", "77", "--registry=/srv/my file.reg"});
  EXPECT_THAT(after.arguments, ElementsAre("CLOSEOLD", "77"));
  EXPECT_EQ(after.registryFile, std::filesystem::path("/srv/my file.reg"));
  EXPECT_EQ(CloseOldProcessId(after.arguments), 77);

  const CommandLine help = Parse({"--help"});
  EXPECT_TRUE(help.help);
  EXPECT_THAT(help.arguments, IsEmpty());
  EXPECT_FALSE(help.registryFile);

  // Single-dash and slash words are not own options, so they pass through untouched for ModeOf.
  const CommandLine plain = Parse({"-service", "word", "/x"});
  EXPECT_THAT(plain.arguments, ElementsAre("-service", "word", "/x"));
  EXPECT_FALSE(plain.registryFile);
}

TEST(CommandLineTest, BadOptionsAreUsageErrors) {
  // Each row trips one check. These are a missing file name at the end, an empty name after =, an
  // option where the name should be, a repeat across both forms, and unknown double-dash options,
  // including "--service" and a bare "--".
  const std::vector<std::vector<const char*>> cases = {
      {"--registry"},
      {"--registry="},
      {"--registry", "--help"},
      {"--registry", "a.reg", "--registry=b.reg"},
      {"--service"},
      {"--verbose"},
      {"--"},
  };
  for (const auto& words : cases) {
    std::vector<const char*> argv{"vardbro"};
    argv.insert(argv.end(), words.begin(), words.end());
    EXPECT_THROW(ParseCommandLine(static_cast<int>(argv.size()), argv.data()), UsageError)
        << ::testing::PrintToString(words);
  }
}

TEST(CommandLineTest, UsageErrorNamesTheOption) {
  try {
    Parse({"--verbose"});
    FAIL() << "no UsageError";
  } catch (const UsageError& error) {
    EXPECT_THAT(error.what(), HasSubstr("--verbose"));
  }
}

// Sets or clears an environment variable for one test and restores it after.
class ScopedEnvironment {
 public:
  // The old value is saved first so the destructor can restore it, or unset the variable when
  // there was none. A null value unsets the variable for the test.
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    if (old_) {
      setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

TEST(CommandLineTest, RegistryFileComesFromOptionThenVariableThenDefault) {
  // Both command lines are parsed before any variable changes. Only ResolveRegistryFile reads the
  // environment.
  const CommandLine withOption = Parse({"--registry", "/opt/option.reg"});
  const CommandLine withoutOption = Parse({});
  {
    ScopedEnvironment variable("VARDBRO_REGISTRY", "/opt/variable.reg");
    EXPECT_EQ(ResolveRegistryFile(withOption), "/opt/option.reg");
    EXPECT_EQ(ResolveRegistryFile(withoutOption), "/opt/variable.reg");
  }
  {
    ScopedEnvironment variable("VARDBRO_REGISTRY", "");
    // An empty variable is treated like an unset one and gives the default.
    EXPECT_EQ(ResolveRegistryFile(withoutOption), kDefaultRegistryFile);
  }
  {
    ScopedEnvironment variable("VARDBRO_REGISTRY", nullptr);
    // The comparison uses the literal path, so this also pins kDefaultRegistryFile to
    // /etc/vardbro/vardbro.reg.
    EXPECT_EQ(ResolveRegistryFile(withoutOption), "/etc/vardbro/vardbro.reg");
    EXPECT_EQ(ResolveRegistryFile(withOption), "/opt/option.reg");
  }
}

TEST(CommandLineTest, UsageTextNamesEveryWayToStartTheProgram) {
  const std::string text = UsageText();
  // The names and defaults are written as literals here, so a changed constant shows up in this
  // test and not only in the help text.
  for (const char* part :
       {"/SERVICE", "/INSTALL", "/UNINSTALL", "CLOSEOLD", "--registry", "VARDBRO_REGISTRY", "/etc/vardbro/vardbro.reg",
        "NV_Vardbro_LoggDir/", "TMPDIR", "VARDBRO_SYSTEMD_DIR", "/etc/systemd/system"}) {
    EXPECT_THAT(text, HasSubstr(part));
  }
}

}  // namespace
}  // namespace vardbro
