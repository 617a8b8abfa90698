/*
 * Tests the systemd registration. It checks how ServiceCommandLine quotes, escapes, normalises and
 * refuses paths, and how InstallService and UninstallService write, link and remove the unit. The
 * install tests pass a temporary directory explicitly, so they never touch the system's unit
 * directory.
 */
#include "host/service/systemd_unit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "support/temp_dir.h"

namespace vardbro {
namespace {

using ::testing::HasSubstr;
using testing::ReadFile;
using testing::TempDir;

// One table row: an executable and an optional registry file in, and the exact ExecStart text
// expected out.
struct CommandLineCase {
  std::filesystem::path executable;
  std::optional<std::filesystem::path> registryFile;
  std::string expected;
};

TEST(ServiceCommandLineTest, QuotesEveryWordForSystemd) {
  // Tracing row three: "%" doubles to "%%" in both words, "$" doubles to "$$" only in the registry
  // argument, a quote becomes \" and a backslash \\, and single quotes pass through inside the
  // double quotes. Row four shows "." and ".." segments are resolved away.
  const std::vector<CommandLineCase> cases = {
      {"/usr/bin/vardbro", std::nullopt, R"("/usr/bin/vardbro" /SERVICE)"},
      {"/opt/Norvida Vardbro/vardbro", "/etc/my settings/v.reg",
       R"("/opt/Norvida Vardbro/vardbro" --registry "/etc/my settings/v.reg" /SERVICE)"},
      // Quote and backslash are escaped, "%" is no specifier, "$" in an
      // argument no variable; the program path is never variable-expanded.
      {"/opt/100%/$x/vardbro", R"(/etc/$HOME/"q"\%h 'x'.reg)",
       R"("/opt/100%%/$x/vardbro" --registry "/etc/$$HOME/\"q\"\\%%h 'x'.reg" /SERVICE)"},
      {"/opt/./vardbro/../bin/vardbro", std::nullopt, R"("/opt/bin/vardbro" /SERVICE)"},
  };
  for (const CommandLineCase& c : cases) {
    // Streaming the expected text names the failing row.
    EXPECT_EQ(ServiceCommandLine(c.executable, c.registryFile), c.expected) << c.expected;
  }
}

TEST(ServiceCommandLineTest, RelativePathsBecomeAbsolute) {
  const std::string line = ServiceCommandLine("bin/vardbro", std::filesystem::path("v.reg"));
  const std::string cwd = std::filesystem::current_path().string();
  // Relative paths are joined to the current directory, which the expectation rebuilds from
  // current_path.
  EXPECT_EQ(line, "\"" + cwd + "/bin/vardbro\" --registry \"" + cwd + "/v.reg\" /SERVICE");
}

TEST(ServiceCommandLineTest, PathsSystemdCannotStartAreRefused) {
  // A double quote, a single quote and a backslash in the program path are each refused, though
  // the registry argument may hold a single quote.
  for (const char* executable :
       {R"(/opt/a"b/vardbro)", "/opt/it's/vardbro", R"(/opt/a\b/vardbro)"}) {
    EXPECT_THROW(ServiceCommandLine(executable, std::nullopt), std::invalid_argument) << executable;
  }
  // Control characters are refused in either path: a line feed in the program, a carriage return
  // in the registry file.
  EXPECT_THROW(ServiceCommandLine("/opt/x\ny/vardbro", std::nullopt), std::invalid_argument);
  EXPECT_THROW(ServiceCommandLine("/opt/vardbro", std::filesystem::path("/etc/a\rb.reg")),
               std::invalid_argument);
  // The unit text itself refuses a command line with a line break, so it cannot add a second
  // directive.
  EXPECT_THROW(NorvidafkUnitText("/bin/true\nExecStartPre=/bin/evil"), std::invalid_argument);
}

class ServiceInstallTest : public ::testing::Test {
 protected:
  std::filesystem::path UnitFile() const { return units_.path() / "norvidafk.service"; }
  std::filesystem::path EnableLink() const {
    // The enable link sits where "systemctl enable" puts it for multi-user.target.
    return units_.path() / "multi-user.target.wants" / "norvidafk.service";
  }

  TempDir units_;
};

TEST_F(ServiceInstallTest, InstallWritesAnEnabledUnitThatStartsTheServiceMode) {
  const std::string commandLine =
      ServiceCommandLine("/opt/Norvida Vardbro/vardbro", std::filesystem::path("/etc/v b.reg"));
  InstallService(units_.path(), commandLine);

  const std::string unit = ReadFile(UnitFile());
  EXPECT_THAT(unit, HasSubstr("\nExecStart=\"/opt/Norvida Vardbro/vardbro\" --registry "
                              "\"/etc/v b.reg\" /SERVICE\n"));
  EXPECT_THAT(unit, HasSubstr("Description=Norvida Vardbro – Sköter kommunikationen mellan "
                              "Försäkringskassan och Norvida applikationer.\n"));
  EXPECT_THAT(unit, HasSubstr("\nType=simple\n"));
  EXPECT_THAT(unit, HasSubstr("\nRestart=on-failure\n"));
  EXPECT_THAT(unit, HasSubstr("\nAfter=network-online.target\n"));
  EXPECT_THAT(unit, HasSubstr("\nWants=network-online.target\n"));
  EXPECT_THAT(unit, HasSubstr("[Install]\nWantedBy=multi-user.target\n"));
  // The mode is compared exactly: readable by all, writable only by the owner.
  EXPECT_EQ(std::filesystem::status(UnitFile()).permissions(), std::filesystem::perms(0644));

  ASSERT_TRUE(std::filesystem::is_symlink(EnableLink()));
  // The link target is relative, so it resolves against the link's own directory wherever the unit
  // tree lies.
  EXPECT_EQ(std::filesystem::read_symlink(EnableLink()), "../norvidafk.service");
  EXPECT_TRUE(std::filesystem::equivalent(EnableLink(), UnitFile()));

  // Nothing but the unit and the link is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(units_.path()),
                          std::filesystem::directory_iterator()),
            2);
}

TEST_F(ServiceInstallTest, InstallingAgainReplacesTheUnit) {
  InstallService(units_.path(), ServiceCommandLine("/opt/old/vardbro", std::nullopt));
  // A second install over an existing unit and link must succeed, and the link then reaches the
  // new unit.
  InstallService(units_.path(), ServiceCommandLine("/opt/new/vardbro", std::nullopt));
  EXPECT_THAT(ReadFile(UnitFile()), HasSubstr("ExecStart=\"/opt/new/vardbro\" /SERVICE\n"));
  EXPECT_TRUE(std::filesystem::equivalent(EnableLink(), UnitFile()));
}

TEST_F(ServiceInstallTest, UninstallRemovesUnitAndLinkAndMayBeRepeated) {
  InstallService(units_.path(), ServiceCommandLine("/opt/vardbro", std::nullopt));
  UninstallService(units_.path());
  // symlink_status looks at the link itself, so a dangling link would still count as present.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(EnableLink())));
  EXPECT_FALSE(std::filesystem::exists(UnitFile()));
  // A second uninstall, with both the unit and the link already gone, must throw nothing.
  EXPECT_NO_THROW(UninstallService(units_.path()));
}

TEST_F(ServiceInstallTest, AMissingUnitDirectoryIsReportedWithItsPath) {
  const std::filesystem::path missing = units_.path() / "no such dir";
  // Both actions must throw runtime_error naming the missing path; ADD_FAILURE catches a call that
  // returns quietly.
  for (const auto& action : {std::function<void()>([&] { InstallService(missing, "/x /SERVICE"); }),
                             std::function<void()>([&] { UninstallService(missing); })}) {
    try {
      action();
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
      EXPECT_THAT(error.what(), HasSubstr(missing.string()));
    }
  }
  // Neither call may create the directory it was given.
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace vardbro
