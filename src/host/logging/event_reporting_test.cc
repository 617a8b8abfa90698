/*
 * Runs EventReporting against a registry file and a temporary folder of the test's own, with a
 * recording event sink and a manual clock stopped at one moment, so every expected file name and
 * time stamp is known in advance. The fixture points TMPDIR at its own tmp folder, and the log
 * folder is expected beneath it (LogDir); the old TMPDIR comes back afterwards. A parameterized
 * test checks where LogError sends a report for each setting of the two switches and the prefix.
 * The other tests cover attaching and detaching the message list, registering the event source,
 * log folders that are missing, blocked or not ours, and many threads reporting at once.
 */
#include "host/logging/event_reporting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/registry/settings.h"
#include "support/temp_dir.h"
#include "util/manual_clock.h"

namespace vardbro {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::ReadFile;
using ::testing::StartsWith;
using Event = RecordingEventSink::Event;

// The set sorts the names, so ElementsAre compares a folder's contents whatever order the iterator
// gives; the folder must exist, or directory_iterator throws.
std::set<std::string> FileNames(const std::filesystem::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// A registry file and a temporary directory of the test's own; the reporting
// object under test reports into both and into a recording sink.
class EventReportingTest : public ::testing::Test {
 protected:
  // TMPDIR is saved before it is overwritten so the destructor can restore it; the registry file
  // in dir_ takes every ReadSetting and WriteSetting of the test.
  EventReportingTest() {
    if (const char* previous = std::getenv("TMPDIR")) previousTmpdir_ = previous;
    std::filesystem::create_directory(tmp_);
    SetTemporaryDirectory(tmp_.string());
    OpenProcessRegistry(dir_ / "vardbro.reg");
  }
  ~EventReportingTest() override {
    if (previousTmpdir_) {
      setenv("TMPDIR", previousTmpdir_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

  static void SetTemporaryDirectory(const std::string& directory) { setenv("TMPDIR", directory.c_str(), 1); }
  // nullptr leaves the value out of the registry.
  static void SetSwitches(const char* logToEventLog, const char* alwaysLogToFile) {
    if (logToEventLog != nullptr) WriteSetting("\\Logging", "LogtoEventLogg", logToEventLog);
    if (alwaysLogToFile != nullptr) WriteSetting("\\Logging", "AlwaysLogtoFile", alwaysLogToFile);
  }
  // In the order the header requires: the event source first, then the file logger.
  void SetUpReporting() {
    reporting_.SetupEventLog("/opt/vardbro/vardbro");
    reporting_.SetupFileLog();
  }
  std::filesystem::path LogDir() const { return tmp_ / "NV_Vardbro_LoggDir"; }

  testing::TempDir dir_;
  const std::filesystem::path tmp_ = dir_ / "tmp";
  std::optional<std::string> previousTmpdir_;
  ManualClock clock_{LocalDateTime{2019, 10, 24, 14, 5, 9}};
  // Declared before events_ and reporting_: events_ binds to the sink itself, which stays where it
  // is when reporting_ takes over the unique_ptr, so the test can still read what it records.
  std::unique_ptr<RecordingEventSink> ownedSink_ = std::make_unique<RecordingEventSink>();
  RecordingEventSink& events_ = *ownedSink_;
  EventReporting reporting_{std::move(ownedSink_), clock_};
};

// A null switch is left out of the registry; toEventLog and toFile are what the report is expected
// to reach.
struct RoutingCase {
  const char* name;
  const char* logToEventLog;
  const char* alwaysLogToFile;
  const char* prefix;
  bool toEventLog;
  bool toFile;
};

// Makes a failing case show its name instead of its raw bytes.
void PrintTo(const RoutingCase& routing, std::ostream* out) { *out << routing.name; }

class LogErrorRoutingTest : public EventReportingTest, public ::testing::WithParamInterface<RoutingCase> {};

TEST_P(LogErrorRoutingTest, ReachesTheEventLogTheMessageListAndTheFileAsSwitched) {
  const RoutingCase& routing = GetParam();
  SetSwitches(routing.logToEventLog, routing.alwaysLogToFile);
  SetUpReporting();
  std::vector<std::string> messageList;
  reporting_.SetMessageList([&](std::string line) { messageList.push_back(std::move(line)); });

  // The CR in the text checks that only the file turns it into a tab; the event and the message
  // list keep it as given.
  reporting_.LogError("Error in Kontroll: första\randra", routing.prefix, 3);

  EXPECT_THAT(messageList, ElementsAre("3 - Error in Kontroll: första\randra"));
  if (routing.toEventLog) {
    EXPECT_THAT(events_.Events(),
                ElementsAre(Event{EventType::Warning, kWarningEventId, 3, "Error in Kontroll: första\randra"}));
  } else {
    EXPECT_THAT(events_.Events(), IsEmpty());
  }
  if (routing.toFile) {
    EXPECT_THAT(FileNames(LogDir()), ElementsAre("GeneralError_20191024.log"));
    // "14:05:09 " from the clock, the text with CR replaced by a tab, then CR LF.
    EXPECT_EQ(ReadFile(LogDir() / "GeneralError_20191024.log"), "14:05:09 Error in Kontroll: första\tandra\r\n");
  } else {
    EXPECT_THAT(FileNames(LogDir()), IsEmpty());
  }
}

// BothOffStillWritesTheFile shows that with the event log off the file is written whatever
// AlwaysLogtoFile says; lowercase "f" and missing values both leave a switch on; an empty prefix
// never writes a file.
INSTANTIATE_TEST_SUITE_P(
    Switches, LogErrorRoutingTest,
    ::testing::Values(RoutingCase{"BothOn", "T", "T", "GeneralError_", true, true},
                      RoutingCase{"EventLogOnly", "T", "F", "GeneralError_", true, false},
                      RoutingCase{"EventLogOff", "F", "T", "GeneralError_", false, true},
                      RoutingCase{"BothOffStillWritesTheFile", "F", "F", "GeneralError_", false, true},
                      RoutingCase{"OnlyCapitalFSwitchesOff", "f", "f", "GeneralError_", true, true},
                      RoutingCase{"MissingValuesCountAsOn", nullptr, nullptr, "GeneralError_", true, true},
                      RoutingCase{"EmptyPrefixWritesNoFile", "F", "T", "", false, false},
                      RoutingCase{"EmptyPrefixWithEventLog", "T", "T", "", true, false}),
    [](const ::testing::TestParamInfo<RoutingCase>& param) { return param.param.name; });

// The first report comes before any list is attached and the last after detaching with an empty
// function; only the one in between may arrive.
TEST_F(EventReportingTest, TheMessageListGetsCategoryAndTextUntilDetached) {
  SetUpReporting();
  reporting_.LogError("before the window", "", 0);
  std::vector<std::string> messageList;
  reporting_.SetMessageList([&](std::string line) { messageList.push_back(std::move(line)); });

  reporting_.LogError("Servern kunde inte startas", "GeneralError_", 0);
  reporting_.SetMessageList({});
  reporting_.LogError("after the window", "GeneralError_", 0);

  EXPECT_THAT(messageList, ElementsAre("0 - Servern kunde inte startas"));
}

// With no \Logging values written, the event log ends up enabled and the source key lands in the
// registry file with the executable's path.
TEST_F(EventReportingTest, SetupEventLogRegistersTheSourceWithoutACategoryFile) {
  SetUpReporting();

  EXPECT_TRUE(reporting_.EventLogEnabled());
  EXPECT_EQ(reporting_.EventLogSetupError(), "");
  EXPECT_EQ(reporting_.CategoryFile(), "");
  const std::string registry = ReadFile(dir_ / "vardbro.reg");
  EXPECT_THAT(registry, HasSubstr("[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\"
                                  "EventLog\\Application\\NV_Vardbro]"));
  EXPECT_THAT(registry, HasSubstr("\"EventMessageFile\"=\"/opt/vardbro/vardbro\""));
  EXPECT_THAT(registry, HasSubstr("\"TypesSupported\"=dword:00000007"));
}

// LogtoEventLogg "F" turns off only LogError's events; LogInfo through EventLog() still reaches
// the sink.
TEST_F(EventReportingTest, InformationEventsWrittenDirectlyNeedOnlyARegisteredSource) {
  SetSwitches("F", "T");
  SetUpReporting();
  ASSERT_FALSE(reporting_.EventLogEnabled());

  reporting_.EventLog().LogInfo("Server started", 1);

  EXPECT_THAT(events_.Events(), ElementsAre(Event{EventType::Information, kInformationEventId, 1, "Server started"}));
}

// With the source unregistered, even LogInfo records nothing, and the report goes to the file
// because the event log is off.
TEST_F(EventReportingTest, WithoutARegisteredSourceReportsGoToTheFile) {
  testing::WriteFile(dir_ / "plain", "");
  OpenProcessRegistry(dir_ / "plain" / "vardbro.reg");  // can never be written
  SetUpReporting();

  reporting_.LogError("Error in Start: no registry", "GeneralError_", 0);
  reporting_.EventLog().LogInfo("Server started", 1);

  EXPECT_FALSE(reporting_.EventLogEnabled());
  EXPECT_EQ(reporting_.EventLogSetupError(), "Unable to register application.");
  EXPECT_THAT(events_.Events(), IsEmpty());
  EXPECT_EQ(ReadFile(LogDir() / "GeneralError_20191024.log"), "14:05:09 Error in Start: no registry\r\n");
}

// A TMPDIR whose folders do not exist yet: SetupFileLog creates the whole chain, and LoggDir ends
// in "/".
TEST_F(EventReportingTest, TheLogDirectoryIsCreatedWithItsParents) {
  SetTemporaryDirectory((dir_ / "not" / "yet").string());
  SetUpReporting();

  EXPECT_EQ(reporting_.LoggDir(), (dir_ / "not" / "yet" / "NV_Vardbro_LoggDir").string() + "/");
  EXPECT_TRUE(std::filesystem::is_directory(reporting_.LoggDir()));
  EXPECT_TRUE(reporting_.AlwaysLogToFile());
  ASSERT_NE(reporting_.Logger(), nullptr);
}

// Someone else's folder in the logs' place could redirect what we write
// (SOAP messages, personal numbers): it is refused, nothing is written
// there, and the reason reaches the system log even when the program's
// reports are meant for the files.
TEST_F(EventReportingTest, ALogFolderThatIsNotOursIsRefusedAndNothingIsWrittenThere) {
  // chown to another user needs root, which three of the five cases rely on.
  if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  constexpr uid_t kNobody = 65534;
  const std::filesystem::path elsewhere = dir_ / "elsewhere";
  struct Case {
    const char* name;
    std::function<void()> plant;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"a file in the way", [&] { testing::WriteFile(LogDir(), "in the way"); }, "it is not a folder"},
      {"a symbolic link to another folder", [&] { std::filesystem::create_directory_symlink(elsewhere, LogDir()); },
       "it is a symbolic link"},
      {"a log folder of another user",
       [&] {
         std::filesystem::create_directory(LogDir());
         ASSERT_EQ(chown(LogDir().c_str(), kNobody, kNobody), 0);
       },
       "it belongs to user id 65534"},
      {"a temporary directory of another user", [&] { ASSERT_EQ(chown(tmp_.c_str(), kNobody, kNobody), 0); },
       "it belongs to user id 65534"},
      {"a temporary directory anyone may change",
       [&] { std::filesystem::permissions(tmp_, std::filesystem::perms(0777)); }, "others may write to it (mode 0777)"},
  };
  // Each case starts from a fresh tmp_ and elsewhere and gets a fresh EventReporting with its own
  // sink, so nothing planted or recorded carries over to the next.
  for (const Case& planted : cases) {
    SCOPED_TRACE(planted.name);
    std::filesystem::remove_all(tmp_);
    std::filesystem::remove_all(elsewhere);
    std::filesystem::create_directory(tmp_);
    std::filesystem::create_directory(elsewhere);
    planted.plant();
    // The event log is off and files are switched on, yet the refusal must still be the first
    // event, because ReportWithoutFiles writes to the event log whatever LogtoEventLogg says.
    SetSwitches("F", "T");
    auto ownedSink = std::make_unique<RecordingEventSink>();
    RecordingEventSink* sink = ownedSink.get();
    EventReporting reporting(std::move(ownedSink), clock_);
    reporting.SetupEventLog("/opt/vardbro/vardbro");
    reporting.SetupFileLog();

    reporting.LogError("Error in X: y", "GeneralError_", 0);

    EXPECT_EQ(reporting.Logger(), nullptr);
    EXPECT_FALSE(reporting.AlwaysLogToFile());
    const auto events = sink->Events();
    ASSERT_FALSE(events.empty());
    EXPECT_THAT(events[0].text, HasSubstr(planted.reason));
    EXPECT_THAT(FileNames(elsewhere), IsEmpty());
    // The refused log folder may or may not exist, depending on the case, but nothing else may
    // appear next to it and nothing may be written into it.
    EXPECT_THAT(FileNames(tmp_), ::testing::AnyOf(IsEmpty(), ElementsAre("NV_Vardbro_LoggDir")));
    if (std::filesystem::is_directory(LogDir())) {
      EXPECT_THAT(FileNames(LogDir()), IsEmpty());
    }
  }
}

// TMPDIR names a regular file, so no log folder can be made beneath it.
TEST_F(EventReportingTest, WithoutAUsableDirectoryFileLoggingIsDisabledAndSaysWhy) {
  testing::WriteFile(dir_ / "plain", "");
  SetTemporaryDirectory((dir_ / "plain").string());
  SetUpReporting();

  reporting_.LogError("Error in X: y", "GeneralError_", 0);

  EXPECT_FALSE(reporting_.AlwaysLogToFile());
  EXPECT_EQ(reporting_.Logger(), nullptr);
  const auto events = events_.Events();
  // Exactly two events: the setup warning from ReportWithoutFiles (whose event id is not checked),
  // then the report itself, since the missing LogtoEventLogg leaves the event log on.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].type, EventType::Warning);
  EXPECT_EQ(events[0].category, 0);
  EXPECT_THAT(events[0].text, StartsWith("Error creating LoggComponent!\r\rLogging to file has been disabled.\r\r"));
  EXPECT_THAT(events[0].text, HasSubstr((dir_ / "plain").string()));
  EXPECT_EQ(events[1], (Event{EventType::Warning, kWarningEventId, 0, "Error in X: y"}));
}

// Four threads report, each with its own prefix and category, while the main thread attaches and
// detaches 50 message lists; the files, the sink and the detach promise must all hold up.
TEST_F(EventReportingTest, ConcurrentReportersAndAMessageListComingAndGoing) {
  SetSwitches("T", "T");
  SetUpReporting();
  constexpr int kThreads = 4;
  constexpr int kReports = 150;
  std::atomic<int> attachedGeneration{-1};
  std::atomic<int> callsAfterDetach{0};

  std::vector<std::thread> reporters;
  for (int t = 0; t < kThreads; ++t) {
    reporters.emplace_back([&, t] {
      const std::string prefix = "Reporter" + std::to_string(t) + "_";
      for (int i = 0; i < kReports; ++i) {
        reporting_.LogError(prefix + " report " + std::to_string(i) + "\r\nsecond line", prefix,
                            static_cast<uint16_t>(t));
      }
    });
  }
  for (int generation = 0; generation < 50; ++generation) {
    attachedGeneration = generation;
    // A call counts as late when it comes after its own list was detached, i.e. once
    // attachedGeneration no longer holds this generation; SetMessageList promises that never
    // happens.
    reporting_.SetMessageList([&, generation](const std::string&) {
      if (attachedGeneration != generation) ++callsAfterDetach;
    });
    std::this_thread::yield();
    reporting_.SetMessageList({});
    attachedGeneration = -1;
  }
  for (auto& reporter : reporters) reporter.join();

  EXPECT_EQ(callsAfterDetach, 0);
  // With the event log on, every report is one event: 4 × 150 = 600.
  EXPECT_EQ(events_.Events().size(), static_cast<size_t>(kThreads * kReports));
  for (int t = 0; t < kThreads; ++t) {
    const std::string prefix = "Reporter" + std::to_string(t) + "_";
    std::string expected;
    // Each thread writes only its own file, in order, so that file must hold its 150 lines in
    // sequence with none lost to locking.
    for (int i = 0; i < kReports; ++i) {
      expected += "14:05:09 " + prefix + " report " + std::to_string(i) + "\t\tsecond line\r\n";
    }
    EXPECT_EQ(ReadFile(LogDir() / (prefix + "20191024.log")), expected);
  }
}

}  // namespace
}  // namespace vardbro
