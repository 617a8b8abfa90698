/*
 * Tests the startup configuration against a fresh registry file in each test's own temporary
 * directory. It covers the defaults, the FK release switch, timer settings, the command and status
 * ports, data link files and the settings report. The manual clock stands at 2026-12-12 10:00,
 * which decides when the release switches and what the timers' start date is.
 */
#include <gtest/gtest.h>

#include "host/config/check_register_keys.h"
#include "host/config/command_port.h"
#include "host/config/data_link_file.h"
#include "host/config/fk_release.h"
#include "host/config/settings_report.h"
#include "host/config/status_port.h"
#include "host/config/timer_settings.h"
#include "host/registry/settings.h"
#include "support/temp_dir.h"
#include "util/encoding.h"
#include "util/manual_clock.h"

namespace vardbro {
namespace {

class ConfigTest : public ::testing::Test {
 protected:
  // Each test gets a new registry file in a new temporary directory, so no setting carries over
  // from another test.
  void SetUp() override { OpenProcessRegistry(dir_ / "vardbro.reg"); }

  int SettleRelease() {
    // SetFKVersion takes the clock and a reporter that collects its messages in reports_, and
    // returns the release in force.
    return SetFKVersion(clock_, [this](const std::string& text) { reports_.push_back(text); });
  }

  testing::TempDir dir_;
  ManualClock clock_{LocalDateTime{2026, 12, 12, 10, 0, 0}};
  std::vector<std::string> reports_;
};

// The expected list mixes CheckRegisterKeys' defaults with the \FKVersion values SetFKVersion
// writes on a fresh registry, where it settles on release 5 without a report.
TEST_F(ConfigTest, AFreshRegistryGetsTheDefaultsAndRelease5) {
  CheckRegisterKeys();
  const int release = SettleRelease();

  struct Expected {
    const char* subkey;
    const char* name;
    const char* text;
  } expected[] = {
      {"\\Logging", "LogtoEventLogg", "T"},
      {"\\Logging", "AlwaysLogtoFile", "T"},
      {"\\Paths", "Vemla_Path", ""},
      {"\\Port", "TcpIPPort", "8080"},
      {"\\Sjunet", "UseSjunet", "FALSE"},
      {"\\Timers", "GetMessageIntervall", "5"},
      {"\\Timers", "CheckPatientTime", "05:45:00"},
      {"\\FKVersion", "CurrentVersion", "5"},
      {"\\FKVersion", "NextVersion", "5"},
      {"\\FKVersion", "NextVersionDate", ""},
      {"\\FKVersion", "Version_5_Set", "1"},
      {"\\Database", "LoginTimeoutSeconds", "15"},
      {"\\Database", "QueryTimeoutSeconds", "30"},
      {"\\Status", "Port", "8081"},
      {"\\Status", "BindAddress", "127.0.0.1"},
  };
  for (const auto& e : expected) EXPECT_EQ(ReadSetting(e.subkey, e.name), e.text) << e.name;
  // The raw registry is read under HKEY_LOCAL_MACHINE and the product key to show that an empty
  // value exists there.
  EXPECT_TRUE(ProcessRegistry().ReadText(std::string("HKEY_LOCAL_MACHINE\\") + std::string(kProductKey) + "\\Paths",
                                         "Vemla_Path"))
      << "Vemla_Path is created, empty";
  EXPECT_EQ(release, 5);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(ConfigTest, DefaultsReplaceOnlyBlankValues) {
  // A set port is kept, while a value of only spaces is replaced, because only blanks count as
  // missing.
  WriteSetting("\\Port", "TcpIPPort", "9000");
  WriteSetting("\\Logging", "LogtoEventLogg", "  ");
  CheckRegisterKeys();
  EXPECT_EQ(ReadSetting("\\Port", "TcpIPPort"), "9000");
  EXPECT_EQ(ReadSetting("\\Logging", "LogtoEventLogg"), "T");
}

// NextVersion takes over only once the clock's day, 2026-12-12, is past NextVersionDate.
TEST_F(ConfigTest, TheReleaseSwitchesOnTheDayAfterNextVersionDate) {
  struct Case {
    const char* current;
    const char* next;
    const char* nextDate;
    int release;
    const char* currentAfter;
    const char* nextDateAfter;
  } cases[] = {
      {"4", "5", "2026-12-12", 4, "4", "2026-12-12"},  // today: not yet
      {"4", "5", "2026-12-11", 5, "5", ""},            // yesterday: switch now
      {"abc", "5", "", 4, "abc", ""},                  // no date counts as tomorrow
      {"abc", "5", "not a date", 4, "abc", "not a date"},
      {"4", "x", "2020-01-01", 4, "4", ""},            // next is no number: current stays
      {"5", "6", "2026-02-30", 5, "5", "2026-02-30"},  // no such day
  };
  for (const auto& c : cases) {
    // Version_5_Set is set first in every case, as it stands after a fresh settle, so only the
    // three version values differ between cases.
    WriteSetting("\\FKVersion", "Version_5_Set", "1");
    WriteSetting("\\FKVersion", "CurrentVersion", c.current);
    WriteSetting("\\FKVersion", "NextVersion", c.next);
    WriteSetting("\\FKVersion", "NextVersionDate", c.nextDate);
    // Tracing the cases: the date 2026-12-11 switches to 5 and blanks the date. A CurrentVersion
    // of "abc" yields release 4 while its text stays. A next of "x" blanks the date but keeps 4.
    // 2026-02-30 is no day, so nothing switches.
    EXPECT_EQ(SettleRelease(), c.release) << c.current << " " << c.nextDate;
    EXPECT_EQ(ReadSetting("\\FKVersion", "CurrentVersion"), c.currentAfter) << c.nextDate;
    EXPECT_EQ(ReadSetting("\\FKVersion", "NextVersionDate"), c.nextDateAfter) << c.nextDate;
  }
}

// Each value falls back on its own. The interval "0" is raised to 1 and "x" gives 5; a negative or
// blank quick interval gives 0. CheckPatientTime keeps 05:45:00 and RestartTime keeps 05:35:00
// unless the time is valid; "6:10" reads as 06:10:00, while "24:00" and "05:60" are refused.
TEST_F(ConfigTest, TimerSettingsFallBackToTheirDefaults) {
  struct Case {
    const char* interval;
    const char* quick;
    const char* checkPatient;
    const char* restart;
    int expectedInterval;
    int expectedQuick;
    TimeOfDay expectedCheckPatient;
    TimeOfDay expectedRestart;
  } cases[] = {
      {"5", "", "05:45:00", "", 5, 0, {5, 45, 0}, {5, 35, 0}},
      {"0", "-3", "abc", "abc", 1, 0, {5, 45, 0}, {5, 35, 0}},
      {"x", "2", "6:10", "04:00:30", 5, 2, {6, 10, 0}, {4, 0, 30}},
      {"1", "1", "24:00", "05:60", 1, 1, {5, 45, 0}, {5, 35, 0}},
  };
  for (const auto& c : cases) {
    WriteSetting("\\Timers", "GetMessageIntervall", c.interval);
    WriteSetting("\\Timers", "GetMessageQuickIntervall", c.quick);
    WriteSetting("\\Timers", "CheckPatientTime", c.checkPatient);
    WriteSetting("\\Timers", "RestartTime", c.restart);
    const TimerSettings settings = ReadTimerSettings(clock_);
    EXPECT_EQ(settings.timer1Interval, c.expectedInterval) << c.interval;
    EXPECT_EQ(settings.timer1QuickInterval, c.expectedQuick) << c.quick;
    EXPECT_EQ(settings.checkPatientTime, c.expectedCheckPatient) << c.checkPatient;
    EXPECT_EQ(settings.restartTime, c.expectedRestart) << c.restart;
    // The start date is the clock's day, whatever the timer texts are.
    EXPECT_EQ(settings.startDate,
              std::chrono::year_month_day(std::chrono::year(2026), std::chrono::December, std::chrono::day(12)));
  }
}

TEST_F(ConfigTest, ThePortIs8080UnlessTheSettingIsAWholeNumber) {
  struct Case {
    const char* text;
    int port;
  } cases[] = {{"9090", 9090}, {" 8081 ", 8081}, {"80a0", 8080}, {"", 8080}, {"port", 8080}};
  for (const auto& c : cases) {
    WriteSetting("\\Port", "TcpIPPort", c.text);
    EXPECT_EQ(ReadTcpIPPort(), c.port) << c.text;
  }
}

// "0" turns the status page off without an error. Out-of-range, negative and non-numeric ports are
// reported and 8081 is used, and an empty BindAddress means the loopback address.
TEST_F(ConfigTest, TheStatusPortIs8081OnTheLoopbackAndAnUnusableValueIsReported) {
  struct Case {
    const char* port;
    const char* bindAddress;
    int expectedPort;
    const char* expectedBindAddress;
    const char* described;
    const char* error;  // empty: none
  } cases[] = {
      {"", "", 8081, "127.0.0.1", "8081", ""},
      {" 9181 ", "0.0.0.0", 9181, "0.0.0.0", "9181", ""},
      {"0", "", 0, "127.0.0.1", "0 (status page off)", ""},
      {"65536", "::1", 8081, "::1", "8081",
       "\\Status Port \"65536\" is no TCP port from 0 (off) to 65535; 8081 is used"},
      {"-1", "", 8081, "127.0.0.1", "8081", "\\Status Port \"-1\" is no TCP port"},
      {"80a1", "", 8081, "127.0.0.1", "8081", "\\Status Port \"80a1\" is no TCP port"},
  };
  for (const Case& c : cases) {
    WriteSetting("\\Status", "Port", c.port);
    WriteSetting("\\Status", "BindAddress", c.bindAddress);
    const StatusPortSettings settings = ReadStatusPortSettings();
    EXPECT_EQ(settings.port, c.expectedPort) << c.port;
    EXPECT_EQ(settings.Enabled(), c.expectedPort != 0) << c.port;
    EXPECT_EQ(settings.bindAddress, c.expectedBindAddress) << c.port;
    EXPECT_EQ(DescribeStatusPort(settings), c.described) << c.port;
    if (*c.error == '\0') {
      EXPECT_TRUE(settings.errors.empty()) << c.port;
    } else {
      ASSERT_EQ(settings.errors.size(), 1u) << c.port;
      // rfind with position 0 finds the text only at the start, so this checks that the error
      // begins with the expected words.
      EXPECT_EQ(settings.errors[0].rfind(c.error, 0), 0u) << settings.errors[0];
    }
  }
}

// The file starts with the FF FE byte-order mark and is UTF-16LE. The connection string is the
// line after the comment in the [oledb] section. Although the line runs past 300 characters, the
// result is 264 long: "Provider=" plus 255.
TEST_F(ConfigTest, DataLinkFilesAreUtf16IniFiles) {
  const std::string longTail(300, 'x');
  const std::string udl =
      "[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
      "Provider=SQLOLEDB.1;Password=hemlig;User ID=sa;Initial Catalog=Klinik;Data Source=SRV\\SQL;" +
      longTail + "\r\n";
  testing::WriteFile(dir_ / "klinik.udl", "\xFF\xFE" + Utf8ToUtf16Le(udl));
  const auto connection = ReadDataLinkConnectionString(dir_ / "klinik.udl");
  ASSERT_TRUE(connection);
  EXPECT_TRUE(connection->starts_with("Provider=SQLOLEDB.1;Password=hemlig;User ID=sa;"));
  EXPECT_EQ(connection->size(), std::string("Provider=").size() + 255);

  testing::WriteFile(dir_ / "other.udl", "\xFF\xFE" + Utf8ToUtf16Le("[other]\r\nProvider=x\r\n"));
  // A file without an [oledb] section and a missing file both give no connection string.
  EXPECT_FALSE(ReadDataLinkConnectionString(dir_ / "other.udl"));
  EXPECT_FALSE(ReadDataLinkConnectionString(dir_ / "missing.udl"));
}

TEST_F(ConfigTest, TheDefaultDataProviderIsLookedForInTheDataLinkDirectory) {
  const auto links = DataLinkDirectory(dir_ / "vardbro.reg");
  // The data link directory is "datalinks" beside the registry file. A bare file name is looked
  // for there, while a full path is used as it is.
  EXPECT_EQ(links, dir_ / "datalinks");
  WriteSetting("\\DataProvider", "DefaultDataProvider", "klinik.udl");
  EXPECT_EQ(ReadDataProvider(links), links / "klinik.udl");
  testing::WriteFile(dir_ / "elsewhere.udl", "");
  WriteSetting("\\DataProvider", "DefaultDataProvider", (dir_ / "elsewhere.udl").string());
  EXPECT_EQ(ReadDataProvider(links), dir_ / "elsewhere.udl");
}

TEST_F(ConfigTest, TheSettingsReportHasItsThirteenEntriesInOrder) {
  testing::WriteFile(dir_ / "klinik.udl", "\xFF\xFE" + Utf8ToUtf16Le("[oledb]\r\nProvider=SQLOLEDB.1;X=1\r\n"));
  SettingsSnapshot settings;
  settings.globUdl = dir_ / "klinik.udl";
  settings.defaultCertificateSerial = "0a1b";
  settings.vemlaDirectory = "/srv/vemla/";
  settings.timers = ReadTimerSettings(clock_);
  settings.timers.timer1QuickInterval = 2;
  settings.loggDir = "/tmp/NV_Vardbro_LoggDir/";
  settings.alwaysLogToFile = true;
  settings.eventLogEnabled = false;

  // Entries are separated by "\r". The ports and GetMessageInterval come from the empty registry's
  // fallbacks, and the two flags print as -1 for true and 0 for false.
  EXPECT_EQ(CurrentSettingsReport(settings),
            "Current settings: \rMiljö: SKARP\rGlobUDL: " + (dir_ / "klinik.udl").string() +
                "\rGlobConnectionString1: Provider=SQLOLEDB.1;X=1\rCertificateSerial: 0a1b"
                "\rPath_Vemla: /srv/vemla/\rDefaultPort: 8080\rStatusPort: 8081\rGetMessageInterval: 5min"
                "\rGetMessageQuickInterval: 2min\rCheckPatientTime: 05:45:00\rKategorifil: "
                "\rLoggDir: /tmp/NV_Vardbro_LoggDir/\rAlwaysLogToFile: -1\rfisNTEventLogEnabled: 0");

  settings.globUdl = dir_ / "missing.udl";
  // A missing data link leaves GlobConnectionString1 empty instead of failing the report.
  EXPECT_NE(CurrentSettingsReport(settings).find("\rGlobConnectionString1: \r"), std::string::npos);

  // The data link's password stays out of the report.
  testing::WriteFile(dir_ / "klinik.udl",
                     "\xFF\xFE" + Utf8ToUtf16Le("[oledb]\r\nProvider=SQLOLEDB.1;Password=hemlig;User ID=sa\r\n"));
  settings.globUdl = dir_ / "klinik.udl";
  // The password's value is replaced by five asterisks while the rest of the connection string is
  // shown.
  EXPECT_NE(
      CurrentSettingsReport(settings).find("\rGlobConnectionString1: Provider=SQLOLEDB.1;Password=*****;User ID=sa\r"),
      std::string::npos);
}

}  // namespace
}  // namespace vardbro
