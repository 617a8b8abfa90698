/*
 * Tests the systemd registration in three layers: the quoted ExecStart command line, the unit text
 * with its sandbox settings, and installing and uninstalling into a temporary unit directory. A
 * temporary directory is not equivalent to /etc/systemd/system, so InstallService and
 * UninstallService skip systemctl daemon-reload here. The tests therefore need neither root nor a
 * running systemd. Where systemd-analyze exists, systemd itself checks a unit written by
 * InstallService.
 */
#include "program/service/systemd_unit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "program/service/child_process.h"
#include "support/temp_dir.h"

namespace vardbro {
namespace {

using ::testing::HasSubstr;
using testing::ReadFile;
using testing::TempDir;

// The file name is written out rather than built from kServiceName, so a change to that constant
// shows up as failing tests.
std::filesystem::path UnitFilePath(const std::filesystem::path& units) { return units / "norvidafk.service"; }

// One input pair for ServiceCommandLine and the exact whole line expected back.
struct CommandLineCase {
  std::filesystem::path executable;
  std::optional<std::filesystem::path> registryFile;
  std::string expected;
};

TEST(ServiceCommandLineTest, QuotesEveryWordForSystemd) {
  // Third case, traced through Quoted: in the program, "%" becomes "%%" and "$x" stays, because a
  // Program word is not variable-expanded. In the registry argument, "$HOME" becomes "$$HOME",
  // each quote gains a backslash, the backslash becomes "\\" and "%h" becomes "%%h", while single
  // quotes pass unchanged. In the fourth case, lexically_normal drops "./" and "vardbro/.." to
  // give /opt/bin/vardbro.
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
  // The expected line is streamed so that a failure names its case.
  for (const CommandLineCase& c : cases) {
    EXPECT_EQ(ServiceCommandLine(c.executable, c.registryFile), c.expected) << c.expected;
  }
}

TEST(ServiceCommandLineTest, RelativePathsBecomeAbsolute) {
  // std::filesystem::absolute resolves both paths against the current directory, which the
  // expected line assumes holds no character that Quoted escapes.
  const std::string line = ServiceCommandLine("bin/vardbro", std::filesystem::path("v.reg"));
  const std::string cwd = std::filesystem::current_path().string();
  EXPECT_EQ(line, "\"" + cwd + "/bin/vardbro\" --registry \"" + cwd + "/v.reg\" /SERVICE");
}

TEST(ServiceCommandLineTest, PathsSystemdCannotStartAreRefused) {
  // Each of the three is refused by the find_first_of check on the program path, before any
  // quoting; in the registry path, a single quote is allowed.
  for (const char* executable : {R"(/opt/a"b/vardbro)", "/opt/it's/vardbro", R"(/opt/a\b/vardbro)"}) {
    EXPECT_THROW(ServiceCommandLine(executable, std::nullopt), std::invalid_argument) << executable;
  }
  // A line feed in the program path and a carriage return in the registry path are both caught by
  // the control-character check in AbsolutePathText.
  EXPECT_THROW(ServiceCommandLine("/opt/x\ny/vardbro", std::nullopt), std::invalid_argument);
  EXPECT_THROW(ServiceCommandLine("/opt/vardbro", std::filesystem::path("/etc/a\rb.reg")), std::invalid_argument);
}

// Settings folder plus a program folder containing a blank, as for a hand installation whose
// self-update must write beside the program.
const ServiceWritablePaths kHandInstalled{"/etc/vardbro", "/opt/Norvida Vardbro"};

TEST(ServiceUnitTest, ControlCharactersNeverReachTheUnit) {
  // A line break in the command line would add a setting of its own, such as ExecStartPre. The
  // command line is checked as a whole, and each writable path is checked through
  // AbsolutePathText.
  EXPECT_THROW(NorvidafkUnitText("/bin/true\nExecStartPre=/bin/evil", kHandInstalled), std::invalid_argument);
  EXPECT_THROW(NorvidafkUnitText("/bin/true /SERVICE", {"/etc/v\nExecStartPre=/bin/evil", std::nullopt}),
               std::invalid_argument);
  EXPECT_THROW(NorvidafkUnitText("/bin/true /SERVICE", {"/etc/vardbro", "/opt/a\rb"}), std::invalid_argument);
}

// Every setting of the sandbox on a line of its own: a misspelt or dropped
// one would silently leave that door open.
TEST(ServiceUnitTest, TheServiceRunsConfinedAsItsOwnUser) {
  // A hand-installed program path, quoted as ServiceCommandLine would produce it.
  const std::string unit = NorvidafkUnitText("\"/opt/vardbro/vardbro\" /SERVICE", kHandInstalled);
  for (const char* line : {"User=vardbro",
                           "Group=vardbro",
                           "NoNewPrivileges=yes",
                           "ProtectSystem=strict",
                           "StateDirectory=vardbro",
                           "StateDirectoryMode=0750",
                           "LogsDirectory=vardbro",
                           "LogsDirectoryMode=0750",
                           "PrivateTmp=yes",
                           "UMask=0027",
                           "ProtectHome=yes",
                           "PrivateDevices=yes",
                           "ProtectKernelTunables=yes",
                           "ProtectKernelModules=yes",
                           "ProtectKernelLogs=yes",
                           "ProtectControlGroups=yes",
                           "ProtectClock=yes",
                           "ProtectHostname=yes",
                           "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6 AF_NETLINK",
                           "RestrictNamespaces=yes",
                           "RestrictRealtime=yes",
                           "RestrictSUIDSGID=yes",
                           "LockPersonality=yes",
                           "MemoryDenyWriteExecute=yes",
                           "SystemCallArchitectures=native",
                           "SystemCallFilter=@system-service",
                           "CapabilityBoundingSet=",
                           "AmbientCapabilities=",
                           "Restart=on-failure",
                           "RestartForceExitStatus=75"}) {
    // A newline on both sides means only a whole line matches, so "CapabilityBoundingSet="
    // followed by a value would not count.
    EXPECT_THAT(unit, HasSubstr("\n" + std::string(line) + "\n")) << line;
  }
  // The unit writes the constant through to_string, so the constant and
  // "RestartForceExitStatus=75" in the list must agree.
  EXPECT_EQ(kRestartExitStatus, 75);
}

TEST(ServiceUnitTest, OnlyTheSettingsAndAHandInstalledProgramFolderAreWritable) {
  // Both folders are quoted as path settings, in this order and separated by a blank.
  EXPECT_THAT(NorvidafkUnitText("/x /SERVICE", kHandInstalled),
              HasSubstr("\nReadWritePaths=\"/etc/vardbro\" \"/opt/Norvida Vardbro\"\n"));
  // A path setting knows specifiers but no variables.
  EXPECT_THAT(NorvidafkUnitText("/x /SERVICE", {"/etc/100%/$HOME/\"q\"", std::nullopt}),
              HasSubstr("\nReadWritePaths=\"/etc/100%%/$HOME/\\\"q\\\"\"\n"));

  // PackagedUnitText starts kPackagedProgram without --registry and makes only the folder of the
  // default settings file writable, which these expectations place at /etc/vardbro.
  const std::string packaged = PackagedUnitText();
  EXPECT_THAT(packaged, HasSubstr("\nExecStart=\"/usr/lib/vardbro/vardbro\" /SERVICE\n"));
  EXPECT_THAT(packaged, HasSubstr("\nReadWritePaths=\"/etc/vardbro\"\n"));
  EXPECT_THAT(packaged, HasSubstr("\nUser=vardbro\n"));
}

// systemd itself reads the unit as the machine would: unknown or misspelt
// settings, bad quoting and a program that cannot run are its findings.
TEST(ServiceUnitTest, SystemdAcceptsTheWrittenUnit) {
  const auto analyze = FindProgram("systemd-analyze");
  if (!analyze) GTEST_SKIP() << "systemd-analyze is not installed";
  TempDir units;
  const std::filesystem::path settings = units.Path() / "my settings";
  // The "%" in the folder name checks that systemd reads the doubled "%%" back as a single one,
  // and copying /bin/true gives ExecStart a real executable for verify to find.
  const std::filesystem::path programFolder = units.Path() / "Norvida 100%";
  std::filesystem::create_directories(settings);
  std::filesystem::create_directories(programFolder);
  std::filesystem::copy_file("/bin/true", programFolder / "vardbro");
  InstallService(units.Path(), ServiceCommandLine(programFolder / "vardbro", settings / "v.reg"),
                 {settings, programFolder});

  const std::filesystem::path findings = units.Path() / "findings";
  // Every path is single-quoted for the shell. Output and errors go to a file so that its text
  // appears in a failure; verify must both exit with 0 and print nothing.
  const std::string command = "'" + analyze->string() + "' verify '" + UnitFilePath(units.Path()).string() + "' >'" +
                              findings.string() + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << ReadFile(findings);
  EXPECT_EQ(ReadFile(findings), "");
}

TEST(ServiceUnitTest, APackagedProgramIsNotInstalledByHand) {
  TempDir folder;
  const std::filesystem::path program = folder.Path() / "vardbro";
  // Only the marker beside the program is looked at; the program file itself need not exist.
  EXPECT_NO_THROW(RequireHandInstallation(program));
  // The marker's content is never read; its existence through symlink_status is enough.
  testing::WriteFile(folder.Path() / "package-managed", "installed by the Debian package vardbro\n");
  try {
    RequireHandInstallation(program);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_THAT(error.what(), HasSubstr("Debian package"));
  }
}

class ServiceInstallTest : public ::testing::Test {
 public:
  // Each install here uses the hand-installed writable paths.
  static void Install(const std::filesystem::path& units, const std::string& commandLine) {
    InstallService(units, commandLine, kHandInstalled);
  }

 protected:
  std::filesystem::path UnitFile() const { return units_.Path() / "norvidafk.service"; }
  std::filesystem::path EnableLink() const { return units_.Path() / "multi-user.target.wants" / "norvidafk.service"; }

  // gtest builds a new fixture for each test, so every test starts with an empty unit directory.
  TempDir units_;
};

TEST_F(ServiceInstallTest, InstallWritesAnEnabledUnitThatStartsTheServiceMode) {
  const std::string commandLine =
      ServiceCommandLine("/opt/Norvida Vardbro/vardbro", std::filesystem::path("/etc/v b.reg"));
  Install(units_.Path(), commandLine);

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
  // Mode 0644 lets systemd and everyone read the unit while only its owner may change it.
  EXPECT_EQ(std::filesystem::status(UnitFile()).permissions(), std::filesystem::perms(0644));

  ASSERT_TRUE(std::filesystem::is_symlink(EnableLink()));
  // The relative target resolves from the wants folder to the unit beside it, so the link stays
  // valid when a staging tree is moved.
  EXPECT_EQ(std::filesystem::read_symlink(EnableLink()), "../norvidafk.service");
  EXPECT_TRUE(std::filesystem::equivalent(EnableLink(), UnitFile()));

  // Nothing but the unit and the link is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(units_.Path()), std::filesystem::directory_iterator()),
            2);
}

TEST_F(ServiceInstallTest, InstallingAgainReplacesTheUnit) {
  Install(units_.Path(), ServiceCommandLine("/opt/old/vardbro", std::nullopt));
  // The second install rewrites the file and removes the old link first; create_symlink fails on a
  // path that already exists.
  Install(units_.Path(), ServiceCommandLine("/opt/new/vardbro", std::nullopt));
  EXPECT_THAT(ReadFile(UnitFile()), HasSubstr("ExecStart=\"/opt/new/vardbro\" /SERVICE\n"));
  EXPECT_TRUE(std::filesystem::equivalent(EnableLink(), UnitFile()));
}

TEST_F(ServiceInstallTest, UninstallRemovesUnitAndLinkAndMayBeRepeated) {
  Install(units_.Path(), ServiceCommandLine("/opt/vardbro", std::nullopt));
  UninstallService(units_.Path());
  // symlink_status is used so that a dangling link would still count as present.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(EnableLink())));
  EXPECT_FALSE(std::filesystem::exists(UnitFile()));
  // Removing a missing file through the error_code overload sets no error, so a second uninstall
  // passes.
  EXPECT_NO_THROW(UninstallService(units_.Path()));
}

TEST_F(ServiceInstallTest, AMissingUnitDirectoryIsReportedWithItsPath) {
  const std::filesystem::path missing = units_.Path() / "no such dir";
  // Both actions go through RequireDirectory first, which throws before anything is written.
  for (const auto& action : {std::function<void()>([&] { Install(missing, "/x /SERVICE"); }),
                             std::function<void()>([&] { UninstallService(missing); })}) {
    try {
      action();
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
      EXPECT_THAT(error.what(), HasSubstr(missing.string()));
    }
  }
  // Because the throw comes first, the create_directories for the wants folder is never reached,
  // so the missing directory is not created either.
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace vardbro
