// The real vardbro executable, started as a user or systemd would start it.
#include "support/program.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <map>
#include <thread>

#include "support/free_port.h"
#include "support/temp_dir.h"

namespace vardbro {
namespace {

using namespace std::chrono_literals;
using testing::Program;
using testing::ReadFile;
using testing::TempDir;
using testing::WaitUntil;
using testing::WriteFile;

constexpr const char* kServiceSection = "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\norvidafk]";

std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d", &local);
  return text;
}

// One installation: a registry file, a temporary directory with the logs of
// application mode, the log and state folders systemd gives the service and
// a unit directory, all inside a fresh directory.
class ProgramTest : public ::testing::Test {
 protected:
  std::filesystem::path Registry() const { return dir_ / "etc" / "vardbro.reg"; }
  std::filesystem::path Temp() const { return dir_ / "tmp"; }
  std::filesystem::path LogDir() const { return Temp() / "NV_Vardbro_LoggDir"; }
  std::filesystem::path ServiceLogs() const { return dir_ / "var" / "log" / "vardbro"; }
  std::filesystem::path ServiceState() const { return dir_ / "var" / "lib" / "vardbro"; }
  std::filesystem::path Units() const { return dir_ / "units"; }

  void SetUp() override {
    std::filesystem::create_directories(Temp());
    std::filesystem::create_directories(Units());
    std::filesystem::create_directories(dir_ / "out");
  }

  std::unique_ptr<Program> Start(std::vector<std::string> arguments,
                                 std::map<std::string, std::string> environment = {}) {
    arguments.insert(arguments.begin(), {"--registry", Registry().string()});
    environment.insert({{"TMPDIR", Temp().string()},
                        {"LOGS_DIRECTORY", ServiceLogs().string()},
                        {"STATE_DIRECTORY", ServiceState().string()},
                        {"VARDBRO_SYSTEMD_DIR", Units().string()},
                        {"VARDBRO_REGISTRY", ""}});
    return std::make_unique<Program>(VARDBRO_EXECUTABLE, arguments, environment, dir_ / "out");
  }

  std::string Log(const std::string& prefix) const { return ReadFile(LogDir() / (prefix + Today() + ".log")); }

  // The command port of this installation, in a registry file of its own: a
  // port free at this moment, since tests beside this one run servers too;
  // the status page on another such port.
  int WriteRegistryWithPort() const {
    const int port = testing::FreeTcpPort();
    std::filesystem::create_directories(Registry().parent_path());
    WriteFile(Registry(),
              "Windows Registry Editor Version 5.00\n\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvida\\Vardbro\\Port]\n\"TcpIPPort\"=\"" +
                  std::to_string(port) + "\"\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvida\\Vardbro\\Status]\n\"Port\"=\"" +
                  std::to_string(testing::FreeTcpPort()) + "\"\n");
    return port;
  }
  // What vardbro-cli prints for the command, and whether it succeeded. Its
  // output files are its own, so the program's stay readable.
  std::pair<int, std::string> Client(const std::string& command) const {
    std::filesystem::create_directories(dir_ / "client");
    Program run(VARDBRO_CLI, {"--registry", Registry().string(), command}, {}, dir_ / "client");
    const auto code = run.WaitForExit(30s);
    return {code.value_or(-1), run.Stdout()};
  }

  TempDir dir_;
};

TEST_F(ProgramTest, ApplicationModeWritesDefaultsAndSettingsAndStopsOnSigterm) {
  auto program = Start({});
  ASSERT_TRUE(WaitUntil([&] { return Log("Settings_").find("fisNTEventLogEnabled") != std::string::npos; }, 20s))
      << program->Stderr();

  const std::string settings = Log("Settings_");
  EXPECT_NE(settings.find("Current settings: \tMiljö: SKARP\tGlobUDL: "), std::string::npos) << settings;
  EXPECT_NE(
      settings.find("\tDefaultPort: 8080\tStatusPort: 8081\tGetMessageInterval: 5min\tGetMessageQuickInterval: 0min"
                    "\tCheckPatientTime: 05:45:00\tKategorifil: \tLoggDir: " +
                    LogDir().string() + "/\tAlwaysLogToFile: -1\tfisNTEventLogEnabled: -1\r\n"),
      std::string::npos)
      << settings;

  const std::string registry = ReadFile(Registry());
  for (const char* expected :
       {"\"LogtoEventLogg\"=\"T\"", "\"AlwaysLogtoFile\"=\"T\"", "\"Vemla_Path\"=\"\"", "\"TcpIPPort\"=\"8080\"",
        "\"BindAddress\"=\"127.0.0.1\"", "\"UseSjunet\"=\"FALSE\"", "\"GetMessageIntervall\"=\"5\"",
        "\"CheckPatientTime\"=\"05:45:00\"", "\"CurrentVersion\"=\"5\"", "\"Version_5_Set\"=\"1\"",
        "\"CertificateRevocation\"=dword:00000000",
        "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\NV_Vardbro]"}) {
    EXPECT_NE(registry.find(expected), std::string::npos) << expected << "\n" << registry;
  }
  EXPECT_EQ(registry.find(kServiceSection), std::string::npos) << "no service, nothing to repair";

  program->Signal(SIGTERM);
  EXPECT_EQ(program->WaitForExit(10s), 0) << program->Stderr();
}

TEST_F(ProgramTest, AServiceRegisteredWithoutTheSwitchIsRepairedAndRestarted) {
  WriteFile(dir_ / "placeholder", "");
  std::filesystem::create_directories(Registry().parent_path());
  WriteFile(Registry(), std::string("Windows Registry Editor Version 5.00\n\n") + kServiceSection +
                            "\n\"ImagePath\"=\"/opt/vardbro/vardbro\"\n");
  // An existing restart script is started as it is: this one only leaves a mark.
  // The service keeps it in its state folder, never in a shared temporary one.
  const auto marker = dir_ / "restarted";
  std::filesystem::create_directories(ServiceState());
  WriteFile(ServiceState() / "RestartVardbro.sh", "#!/bin/sh\ntouch '" + marker.string() + "'\n");
  std::filesystem::permissions(ServiceState() / "RestartVardbro.sh", std::filesystem::perms(0755));

  auto program = Start({"/SERVICE"});
  EXPECT_EQ(program->WaitForExit(20s), 1) << program->Stderr();
  EXPECT_NE(ReadFile(Registry()).find("\"ImagePath\"=\"\\\"/opt/vardbro/vardbro\\\" /SERVICE\""), std::string::npos)
      << ReadFile(Registry());
  EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(marker); }, 10s));
  EXPECT_FALSE(std::filesystem::exists(ServiceLogs() / ("Settings_" + Today() + ".log"))) << "the engine never started";
  EXPECT_TRUE(std::filesystem::is_empty(Temp()));

  // Repaired: the next start goes on to run.
  auto again = Start({"/SERVICE"});
  EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(ServiceLogs() / ("Settings_" + Today() + ".log")); }, 20s))
      << again->Stderr();
  again->Signal(SIGTERM);
  EXPECT_EQ(again->WaitForExit(10s), 0);
}

TEST_F(ProgramTest, TheHandOverFromAnOldInstanceIsNeverEndedByTheRepair) {
  std::filesystem::create_directories(Registry().parent_path());
  WriteFile(Registry(), std::string("Windows Registry Editor Version 5.00\n\n") + kServiceSection +
                            "\n\"ImagePath\"=\"/opt/vardbro/vardbro\"\n");
  auto program = Start({"CLOSEOLD", "0"});
  EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(LogDir() / ("Settings_" + Today() + ".log")); }, 20s))
      << program->Stderr();
  EXPECT_NE(ReadFile(Registry()).find("/opt/vardbro/vardbro\\\" /SERVICE"), std::string::npos);
  program->Signal(SIGTERM);
  EXPECT_EQ(program->WaitForExit(10s), 0);
}

TEST_F(ProgramTest, InstallAndUninstallRegisterTheUnitWithoutStartingTheEngine) {
  auto install = Start({"-install"});
  ASSERT_EQ(install->WaitForExit(20s), 0) << install->Stderr();
  const std::string unit = ReadFile(Units() / "norvidafk.service");
  EXPECT_NE(unit.find("ExecStart="), std::string::npos) << unit;
  EXPECT_NE(unit.find(Registry().string()), std::string::npos) << "the service uses the same registry file";
  EXPECT_NE(unit.find("/SERVICE"), std::string::npos);
  // A hand installation: the service may rewrite its settings and replace
  // its own program (self-update), nothing else outside its folders.
  const std::filesystem::path programFolder = std::filesystem::canonical(VARDBRO_EXECUTABLE).parent_path();
  EXPECT_NE(
      unit.find("\nReadWritePaths=\"" + Registry().parent_path().string() + "\" \"" + programFolder.string() + "\"\n"),
      std::string::npos)
      << unit;
  EXPECT_NE(unit.find("\nUser=vardbro\n"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_symlink(Units() / "multi-user.target.wants" / "norvidafk.service"));

  const std::string registry = ReadFile(Registry());
  EXPECT_NE(registry.find(kServiceSection), std::string::npos);
  EXPECT_NE(registry.find("/SERVICE\""), std::string::npos) << registry;
  EXPECT_NE(registry.find("\"Description\"=\"Sköter kommunikationen mellan Försäkringskassan och Norvida "
                          "applikationer.\""),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(LogDir() / ("Settings_" + Today() + ".log")));

  auto uninstall = Start({"\\UNINSTALL"});
  ASSERT_EQ(uninstall->WaitForExit(20s), 0) << uninstall->Stderr();
  EXPECT_FALSE(std::filesystem::exists(Units() / "norvidafk.service"));
  EXPECT_EQ(ReadFile(Registry()).find(kServiceSection), std::string::npos);
}

TEST_F(ProgramTest, AnUnreadableRegistryFileIsReportedAndKept) {
  std::filesystem::create_directories(Registry().parent_path());
  WriteFile(Registry(), "port=9000\n");
  auto program = Start({});
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(LogDir() / ("Settings_" + Today() + ".log")); }, 20s));
  program->Signal(SIGTERM);
  EXPECT_EQ(program->WaitForExit(10s), 0);

  EXPECT_NE(program->Stderr().find("cannot be parsed"), std::string::npos) << program->Stderr();
  EXPECT_NE(Log("GeneralError_").find("cannot be parsed"), std::string::npos);
  bool kept = false;
  for (const auto& entry : std::filesystem::directory_iterator(Registry().parent_path())) {
    kept = kept || (entry.path().filename().string().starts_with("vardbro.reg.unreadable-") &&
                    ReadFile(entry.path()) == "port=9000\n");
  }
  EXPECT_TRUE(kept);
  EXPECT_NE(ReadFile(Registry()).find("\"TcpIPPort\"=\"8080\""), std::string::npos);
}

// The command server of the real program, through the operator's client.
TEST_F(ProgramTest, AnswersCommandsPlainAndEncryptedThroughTheClient) {
  WriteRegistryWithPort();
  auto program = Start({});
  const auto client = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--registry", Registry().string()});
    auto run = std::make_unique<Program>(VARDBRO_CLI, arguments, std::map<std::string, std::string>{}, dir_ / "out");
    const auto code = run->WaitForExit(30s);
    return std::make_pair(code.value_or(-1), run->Stdout());
  };
  ASSERT_TRUE(WaitUntil([&] { return client({"Check_Connection"}).first == 0; }, 20s)) << program->Stderr();

  for (const bool encrypted : {false, true}) {
    std::vector<std::string> options;
    if (encrypted) options.push_back("--encrypt");
    const auto with = [&](const std::string& command) {
      std::vector<std::string> arguments = options;
      arguments.push_back(command);
      return client(arguments);
    };
    EXPECT_EQ(with("Check_Connection"), std::make_pair(0, std::string("OK:\n")));
    EXPECT_EQ(with("Get_Version").second.rfind("OK:5.", 0), 0u);
    EXPECT_EQ(with("Get_Loggdir"), std::make_pair(0, "OK:" + LogDir().string() + "/\n"));
    EXPECT_EQ(with("Nothing,orgnr=åäö"),
              std::make_pair(1, std::string("ERROR: Unknown command: /Nothing,orgnr=åäö\n")));
  }

  program->Signal(SIGTERM);
  EXPECT_EQ(program->WaitForExit(10s), 0) << program->Stderr();
}

// "Vardbro aktiv" starts the scheduler; its tick is shortened here so that
// the daily work, due from its minute to the end of its hour, comes at once.
TEST_F(ProgramTest, TheSchedulerTicksOnceVardbroAktivIsTicked) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  if (local.tm_min == 59 && local.tm_sec > 40) {
    std::this_thread::sleep_for(std::chrono::seconds(61 - local.tm_sec));  // the tick would meet the next hour
    now = std::time(nullptr);
    localtime_r(&now, &local);
  }
  char checkPatientTime[8];
  std::strftime(checkPatientTime, sizeof checkPatientTime, "%H:%M", &local);
  const std::string missing = (dir_ / "vemla").string();
  std::filesystem::create_directories(Registry().parent_path());
  const auto section = [](const std::string& key, const std::string& name, const std::string& value) {
    return "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvida\\Vardbro\\" + key + "]\n\"" + name + "\"=\"" + value + "\"\n";
  };
  WriteFile(Registry(), "Windows Registry Editor Version 5.00\n" +
                            section("Port", "TcpIPPort", std::to_string(testing::FreeTcpPort())) +
                            section("Timers", "CheckPatientTime", checkPatientTime) +
                            section("Paths", "Vemla_Path", missing));

  auto program = Start({}, {{"VARDBRO_TICK_MILLISECONDS", "100"}});
  EXPECT_TRUE(WaitUntil(
      [&] { return Log("TimerError_").find(" Vemla_Path does not Exist: " + missing + "/\r\n") != std::string::npos; },
      20s))
      << Log("TimerError_") << program->Stderr();
  program->Signal(SIGTERM);
  EXPECT_EQ(program->WaitForExit(10s), 0) << program->Stderr();
}

TEST_F(ProgramTest, AnUnusableTickPeriodIsReportedAndTheMinuteKept) {
  auto program = Start({}, {{"VARDBRO_TICK_MILLISECONDS", "soon"}});
  EXPECT_TRUE(WaitUntil(
      [&] {
        return Log("GeneralError_")
                   .find(
                       " VARDBRO_TICK_MILLISECONDS is no positive number of milliseconds: soon; the "
                       "scheduler ticks every 60000 ms\r\n") != std::string::npos;
      },
      20s))
      << Log("GeneralError_") << program->Stderr();
  program->Signal(SIGTERM);
  EXPECT_EQ(program->WaitForExit(10s), 0) << program->Stderr();
}

// On a desktop the tray window's toolkit runs on the main thread and the
// engine beside it: commands are served, and SIGTERM still ends the program
// cleanly. A desktop that cannot be reached leaves the program headless,
// never ended by the toolkit.
TEST_F(ProgramTest, OnADesktopTheWindowRunsBesideTheEngine) {
  struct Desktop {
    const char* name;
    std::map<std::string, std::string> environment;
    bool windowShown;
  };
  const std::vector<Desktop> desktops = {
      {"Qt's offscreen desktop", {{"QT_QPA_PLATFORM", "offscreen"}}, true},
      {"an X display that is not there", {{"DISPLAY", ":4711"}}, false},
  };
  for (const Desktop& desktop : desktops) {
    SCOPED_TRACE(desktop.name);
    WriteRegistryWithPort();
    auto program = Start({}, desktop.environment);
    const auto checkConnection = [&] {
      Program client(VARDBRO_CLI, {"--registry", Registry().string(), "Check_Connection"}, {}, dir_ / "out");
      return client.WaitForExit(30s) == 0 && client.Stdout() == "OK:\n";
    };
    EXPECT_TRUE(WaitUntil(checkConnection, 20s)) << program->Stderr();
    const std::string notShown =
        "The tray window is not shown: no desktop could be reached through the Qt platform xcb";
    EXPECT_EQ(Log("GeneralError_").find(notShown) == std::string::npos, desktop.windowShown) << Log("GeneralError_");

    program->Signal(SIGTERM);
    EXPECT_EQ(program->WaitForExit(10s), 0) << program->Stderr();
  }
}

// What the logs hold (SOAP messages, personal numbers) is for the program's
// own user and group: no file or folder of them is open to others, and no
// file to its group for writing.
void ExpectPrivate(const std::filesystem::path& folder) {
  struct stat status {};
  ASSERT_EQ(::lstat(folder.c_str(), &status), 0) << folder;
  EXPECT_EQ(status.st_mode & 07027, 0u) << folder << " has mode " << std::oct << (status.st_mode & 07777);
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    ASSERT_EQ(::lstat(entry.path().c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode)) << entry.path();
    EXPECT_EQ(status.st_mode & 07137, 0u) << entry.path() << " has mode " << std::oct << (status.st_mode & 07777);
  }
}

// Under systemd the service logs where LogsDirectory= points, keeps its state
// where StateDirectory= points, and leaves the shared temporary folder alone.
TEST_F(ProgramTest, TheServiceKeepsItsFilesInTheFoldersSystemdGivesIt) {
  WriteRegistryWithPort();
  auto program = Start({"/SERVICE"});
  ASSERT_TRUE(WaitUntil([&] { return Client("Check_Connection").first == 0; }, 20s)) << program->Stderr();

  EXPECT_EQ(Client("Get_Loggdir"), std::make_pair(0, "OK:" + ServiceLogs().string() + "/\n"));
  EXPECT_TRUE(std::filesystem::exists(ServiceLogs() / ("Settings_" + Today() + ".log")));
  ExpectPrivate(ServiceLogs());
  EXPECT_TRUE(std::filesystem::is_empty(Temp())) << "the service writes nothing into a shared temporary folder";

  program->Signal(SIGTERM);
  EXPECT_EQ(program->WaitForExit(10s), 0) << program->Stderr();
}

// Someone who can put a link where today's log file goes must not get the
// program's lines written into the file it points to.
TEST_F(ProgramTest, ALinkPlantedAsTodaysLogFileIsNotFollowed) {
  WriteRegistryWithPort();
  std::filesystem::create_directories(LogDir());
  const auto target = dir_ / "precious";
  WriteFile(target, "kept as it is\n");
  std::filesystem::create_symlink(target, LogDir() / ("Settings_" + Today() + ".log"));

  auto program = Start({});
  ASSERT_TRUE(WaitUntil([&] { return Client("Check_Connection").first == 0; }, 20s)) << program->Stderr();
  EXPECT_TRUE(WaitUntil([&] { return program->Stderr().find("is refused and not written") != std::string::npos; }, 20s))
      << program->Stderr();

  EXPECT_EQ(ReadFile(target), "kept as it is\n");
  EXPECT_NE(program->Stderr().find("The log file " + (LogDir() / ("Settings_" + Today() + ".log")).string() +
                                   " is refused and not written: it is a symbolic link"),
            std::string::npos)
      << program->Stderr();
  program->Signal(SIGTERM);
  EXPECT_EQ(program->WaitForExit(10s), 0) << program->Stderr();
  std::filesystem::remove(LogDir() / ("Settings_" + Today() + ".log"));
  ExpectPrivate(LogDir());
}

// A temporary folder another user owns could be rearranged under the program
// by that user: it is refused, said on stderr, and nothing is written into
// it; the program serves all the same.
TEST_F(ProgramTest, ATemporaryFolderOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  WriteRegistryWithPort();
  ASSERT_EQ(::chown(Temp().c_str(), 65534, 65534), 0);

  auto program = Start({});
  ASSERT_TRUE(WaitUntil([&] { return Client("Check_Connection").first == 0; }, 20s)) << program->Stderr();

  EXPECT_NE(program->Stderr().find("Logging to file has been disabled"), std::string::npos) << program->Stderr();
  EXPECT_NE(program->Stderr().find("the folder " + Temp().string() + " is not used: it belongs to user id 65534"),
            std::string::npos)
      << program->Stderr();
  EXPECT_TRUE(std::filesystem::is_empty(Temp()));
  program->Signal(SIGTERM);
  EXPECT_EQ(program->WaitForExit(10s), 0) << program->Stderr();
  EXPECT_TRUE(std::filesystem::is_empty(Temp()));
}

TEST_F(ProgramTest, HelpAndBadOptions) {
  auto help = Start({"--help"});
  EXPECT_EQ(help->WaitForExit(10s), 0);
  EXPECT_NE(help->Stdout().find("VARDBRO_REGISTRY"), std::string::npos);

  auto bad = Start({"--no-such-option"});
  EXPECT_EQ(bad->WaitForExit(10s), 2);
  EXPECT_NE(bad->Stderr().find("--no-such-option"), std::string::npos) << bad->Stderr();
}

}  // namespace
}  // namespace vardbro
