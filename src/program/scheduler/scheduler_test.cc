/*
 * Tests the Scheduler's tick logic by calling Timer2Timer directly on the test thread after
 * setting the test module's clock, so apart from the update-button test no timer thread or real
 * waiting is involved. Recording hooks append their names to tick_, so one tick's work reads as a
 * space-separated string in calling order, such as "quick full heads pre stb stat update".
 * Registry settings are written before Create, because the module reads them when it is created.
 * RecordingRestarts replaces real restarts, so a due restart is noted on every later tick instead
 * of ending the process, and the log files under their prefixes show what was reported.
 */
#include "program/scheduler/scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "program/scheduler/scheduler_fixture.h"
#include "util/text.h"

namespace vardbro {
namespace {

using testing::SchedulerFixture;

// The normal work's hooks in their calling order; every case that expects the normal work expects
// all five names together, after any quick fetch.
const std::string kNormalWork = "full heads pre stb stat";

// The module starts on 12 December 2026 at 10:00.
LocalDateTime At(int day, int hour, int minute, int second = 0) { return {2026, 12, day, hour, minute, second}; }

// Ticks run on the test's thread with the clock set; every hook writes its
// name (the Vemla import also its directory) into the tick's line.
class SchedulerTickTest : public SchedulerFixture {
 protected:
  // Every step is given, so a name missing from a tick's string means the scheduler did not run
  // that step, not that the hook was absent.
  SchedulerHooks RecordingHooks() {
    SchedulerHooks hooks;
    // The outer lambda copies the name into each hook, so every hook keeps its own string after
    // RecordingHooks returns.
    const auto note = [this](std::string name) { return [this, name] { Note(name); }; };
    hooks.quickFetch = note("quick");
    hooks.fullFetch = note("full");
    hooks.claimHeads = note("heads");
    hooks.preAssessments = note("pre");
    hooks.preAssessmentsStb = note("stb");
    hooks.statisticalVisits = note("stat");
    hooks.vemlaImport = [this](const std::string& directory) { Note("vemla " + directory); };
    hooks.dailyPatientCheck = note("daily");
    // Returning false means no new executable, so the update check never starts a restart unless a
    // test replaces this hook.
    hooks.updateProgram = [this](bool forcecheck) {
      Note(forcecheck ? "update forced" : "update");
      return false;
    };
    return hooks;
  }

  // What the hooks did in one tick at that moment.
  std::string TickAt(const LocalDateTime& moment) {
    // The clock is set before the tick because the daily patient work and the daily restart decide
    // by the clock's time of day.
    installation_.Clock().Set(moment);
    tick_.clear();
    scheduler_->Timer2Timer();
    return tick_;
  }

  // Joins with single spaces, so a tick that ran nothing stays the empty string and callers
  // compare whole strings.
  void Note(const std::string& name) { tick_ += (tick_.empty() ? "" : " ") + name; }

  std::string tick_;
};

struct CountdownCase {
  const char* name;
  const char* normalInterval;  // nullptr: not in the registry
  const char* quickInterval;
  std::vector<std::string> ticks;  // the work of each tick, before the update check
};

class SchedulerCountdownTest : public SchedulerTickTest, public ::testing::WithParamInterface<CountdownCase> {};

TEST_P(SchedulerCountdownTest, RunsTheFetchesAndTheNormalWorkInOrder) {
  const CountdownCase& c = GetParam();
  if (c.normalInterval != nullptr) SetTimer("GetMessageIntervall", c.normalInterval);
  if (c.quickInterval != nullptr) SetTimer("GetMessageQuickIntervall", c.quickInterval);
  Create(RecordingHooks());
  for (size_t tick = 0; tick < c.ticks.size(); ++tick) {
    SCOPED_TRACE("tick " + std::to_string(tick + 1));
    // The update check ends every tick, so each expected string gets " update" appended; an empty
    // entry means the update check alone.
    const std::string expected = c.ticks[tick].empty() ? "update" : c.ticks[tick] + " update";
    // Tick n runs at 10:0n on the start day, after the module's start at 10:00 and outside the
    // default restart hour.
    EXPECT_EQ(TickAt(At(12, 10, static_cast<int>(tick) + 1)), expected);
  }
  // No restart: the update hook returns false and no tick falls in the restart hour.
  EXPECT_TRUE(restarts_->Calls().empty());
  // An empty TimerError_ log shows that no step threw out of a tick.
  EXPECT_EQ(Log("TimerError_"), "");
}

const std::string kQuickAndNormal = "quick " + kNormalWork;

// With "3" and "2" the countdowns run apart: quick on ticks 2, 4 and 6, normal on 3 and 6, where
// the quick fetch comes first. With no settings the normal work comes every fifth tick and the
// quick fetch never; "0" acts as 1 and "-2" as no quick fetch.
INSTANTIATE_TEST_SUITE_P(
    Intervals, SchedulerCountdownTest,
    ::testing::Values(
        CountdownCase{"EveryTick", "1", nullptr, {kNormalWork, kNormalWork, kNormalWork}},
        CountdownCase{"QuickBeforeNormal", "1", "1", {kQuickAndNormal, kQuickAndNormal}},
        CountdownCase{
            "EveryFifthTickByDefault", nullptr, nullptr, {"", "", "", "", kNormalWork, "", "", "", "", kNormalWork}},
        CountdownCase{"EachCountdownOnItsOwn", "3", "2", {"", "quick", kNormalWork, "quick", "", kQuickAndNormal}},
        CountdownCase{"BelowTheLeastBecomeOneAndNone", "0", "-2", {kNormalWork, kNormalWork}}),
    [](const auto& test) { return std::string(test.param.name); });

// GetMessageIntervall 1000 keeps the normal work out of these ticks. Traced: 05:44:59 nothing,
// 05:45 runs it, 05:50 the same day does not; 05:59:59 the next day still counts, 06:00 is past
// its hour, and 05:45:30 runs again.
TEST_F(SchedulerTickTest, DailyPatientWorkRunsOnceADayFromItsMinuteToTheEndOfItsHour) {
  SetTimer("CheckPatientTime", "05:45:00");
  SetTimer("GetMessageIntervall", "1000");
  Create(RecordingHooks());
  const std::vector<std::pair<LocalDateTime, std::string>> ticks = {
      {At(13, 5, 44, 59), "update"},       {At(13, 5, 45), "daily update"}, {At(13, 5, 50), "update"},  // done today
      {At(14, 5, 59, 59), "daily update"}, {At(15, 6, 0), "update"},                                    // past its hour
      {At(16, 5, 45, 30), "daily update"},
  };
  for (const auto& [moment, expected] : ticks) {
    SCOPED_TRACE(FormatCompactDate(moment) + " " + FormatClockTime(moment));
    EXPECT_EQ(TickAt(moment), expected);
  }
}

struct VemlaCase {
  const char* name;
  const char* path;  // "{dir}" stands for the test's directory; nullptr: not configured
  bool createDirectory;
  const char* importFailure;  // thrown by the import; nullptr: none
  const char* work;
  const char* timerErrors;
};

class SchedulerVemlaTest : public SchedulerTickTest, public ::testing::WithParamInterface<VemlaCase> {};

TEST_P(SchedulerVemlaTest, ImportsBeforeTheDailyCheckAndReportsAMissingDirectoryOnceADay) {
  const VemlaCase& c = GetParam();
  // The directory lies under the module's own directory, so "{dir}" expands to a path of this test
  // alone.
  const std::string dir = (installation_.Dir() / "vemla").string();
  const auto expand = [&dir](const char* text) { return ReplaceAll(text, "{dir}", dir); };
  if (c.path != nullptr) WriteSetting("\\Paths", "Vemla_Path", expand(c.path));
  if (c.createDirectory) std::filesystem::create_directory(dir);
  SetTimer("GetMessageIntervall", "1000");
  SchedulerHooks hooks = RecordingHooks();
  if (c.importFailure != nullptr) {
    hooks.vemlaImport = [this, &c](const std::string& directory) {
      Note("vemla " + directory);
      throw std::runtime_error(c.importFailure);
    };
  }
  Create(std::move(hooks));

  // With no CheckPatientTime set the daily work is due at 05:45; the second tick at 05:50 shows
  // that the import, its reports and the missing-directory report come once a day.
  EXPECT_EQ(TickAt(At(13, 5, 45)), expand(c.work));
  EXPECT_EQ(TickAt(At(13, 5, 50)), "update");
  EXPECT_EQ(Log("TimerError_"), expand(c.timerErrors));
}

// Existing shows that a trailing "/" is added to the path, ImportFails that one already there is
// not doubled. An empty path acts like no setting and is not reported; a missing directory is
// reported, and a failing import is reported as Read_Vemla's error, while the daily check still
// runs in both.
INSTANTIATE_TEST_SUITE_P(
    Paths, SchedulerVemlaTest,
    ::testing::Values(
        VemlaCase{"NotConfigured", nullptr, false, nullptr, "daily update", ""},
        VemlaCase{"Empty", "", false, nullptr, "daily update", ""},
        VemlaCase{"Existing", "{dir}", true, nullptr, "vemla {dir}/ daily update", ""},
        VemlaCase{"Missing", "{dir}", false, nullptr, "daily update", "05:45:00 Vemla_Path does not Exist: {dir}/\r\n"},
        VemlaCase{"ImportFails", "{dir}/", true, "SPDORAL_20261213.txt: line 3 has no personal number",
                  "vemla {dir}/ daily update",
                  "05:45:00 Error in Read_Vemla; SPDORAL_20261213.txt: line 3 has no personal number\r\n"}),
    [](const auto& test) { return std::string(test.param.name); });

struct RestartCase {
  const char* name;
  const char* restartTime;  // nullptr: not in the registry
  LocalDateTime start;
  std::vector<std::pair<LocalDateTime, bool>> ticks;  // moment, restart expected
};

class SchedulerDailyRestartTest : public SchedulerTickTest, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(SchedulerDailyRestartTest, RestartsOnDaysAfterTheStartInTheHourOfTheRestartTime) {
  const RestartCase& c = GetParam();
  if (c.restartTime != nullptr) SetTimer("RestartTime", c.restartTime);
  installation_.Clock().Set(c.start);
  // No hooks and service mode, so only the restart path acts in these ticks.
  Create({}, true);
  // Holds the calls seen so far, so each tick is checked for exactly one new call or none.
  size_t restarts = 0;
  for (const auto& [moment, expected] : c.ticks) {
    SCOPED_TRACE(FormatCompactDate(moment) + " " + FormatClockTime(moment));
    TickAt(moment);
    const size_t now = restarts_->Calls().size();
    EXPECT_EQ(now - restarts, expected ? 1u : 0u);
    restarts = now;
  }
}

// Started at 05:36, the ticks of that first day stay quiet though inside the hour, because the
// restart is due only on days after the start. A setting that is not a time, such as "abc", falls
// back to 05:35.
INSTANTIATE_TEST_SUITE_P(
    Mornings, SchedulerDailyRestartTest,
    ::testing::Values(
        // A restart that did not end us is due again on every tick of its hour.
        RestartCase{"StartedJustAfterItWaitsForTheNextMorning",
                    nullptr,
                    At(12, 5, 36),
                    {{At(12, 5, 36), false},
                     {At(12, 5, 59), false},
                     {At(13, 5, 34, 59), false},
                     {At(13, 5, 35), true},
                     {At(13, 5, 36), true},
                     {At(13, 5, 59, 59), true},
                     {At(13, 6, 0), false}}},
        RestartCase{"NoTimeMeans0535", "abc", At(12, 10, 0), {{At(13, 5, 34), false}, {At(13, 5, 35), true}}},
        RestartCase{"ConfiguredTime",
                    "23:10",
                    At(12, 10, 0),
                    {{At(12, 23, 30), false}, {At(13, 23, 9), false}, {At(13, 23, 10), true}}}),
    [](const auto& test) { return std::string(test.param.name); });

struct RunModeRestartCase {
  const char* name;
  bool asService;
  bool newVersion;  // else the daily restart
  const char* prefix;
  const char* line;
  const char* restart;
};

class SchedulerRunModeRestartTest : public SchedulerTickTest,
                                    public ::testing::WithParamInterface<RunModeRestartCase> {};

TEST_P(SchedulerRunModeRestartTest, ReportsAndRestartsTheWayOfTheRunMode) {
  const RunModeRestartCase& c = GetParam();
  SchedulerHooks hooks;
  hooks.updateProgram = [&c](bool) { return c.newVersion; };
  Create(std::move(hooks), c.asService);
  // A new version is found on the first tick at 10:01; the daily restart is checked on the next
  // day at 05:40 with no update found.
  const LocalDateTime moment = c.newVersion ? At(12, 10, 1) : At(13, 5, 40);
  TickAt(moment);
  EXPECT_EQ(restarts_->Calls(), std::vector<std::string>{c.restart});
  // Log picks the file by the clock's day, so the clock is put back on the tick's moment before
  // reading it.
  installation_.Clock().Set(moment);
  EXPECT_EQ(Log(c.prefix), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SchedulerRunModeRestartTest,
    ::testing::Values(RunModeRestartCase{"ServiceUpdate", true, true, "UpdateService_",
                                         "10:01:00 New version available. Restarting service.\r\n",
                                         "batch <scripts folder>"},
                      RunModeRestartCase{"ApplicationUpdate", false, true, "UpdateService_",
                                         "10:01:00 New version available. Restarting application.\r\n", "hand-over"},
                      RunModeRestartCase{"ServiceDaily", true, false, "RestartService_",
                                         "05:40:00 Restarting Vardbro;\r\n", "batch <scripts folder>"},
                      RunModeRestartCase{"ApplicationDaily", false, false, "RestartService_",
                                         "05:40:00 Restarting Vardbro-Program;\r\n", "hand-over"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(SchedulerTickTest, AFailedDailyRestartIsReportedAsItsOwn) {
  Create({}, true);
  // The restart throws; the scheduler writes the error to the RestartService_ log right after the
  // announcing line and keeps it out of TimerError_.
  restarts_->FailWith("refusing to start /opt/vardbro/RestartVardbro.sh: others may write to it");
  TickAt(At(13, 5, 35));
  EXPECT_EQ(Log("RestartService_"),
            "05:35:00 Restarting Vardbro;\r\n"
            "05:35:00 Error in RestartServiceDaily; refusing to start /opt/vardbro/RestartVardbro.sh: others may "
            "write to it\r\n");
  EXPECT_EQ(Log("TimerError_"), "");
}

// An error that escapes a step ends the tick's work there; the next tick
// starts afresh.
TEST_F(SchedulerTickTest, AnEscapingErrorEndsTheTicksWorkAndTheScheduleGoesOn) {
  // A std::exception is reported with its message, anything else as "unknown exception".
  const std::vector<std::pair<std::function<void()>, std::string>> failures = {
      {[] { throw std::runtime_error("database gone"); }, "database gone"},
      {[] { throw 42; }, "unknown exception"},
  };
  SetTimer("GetMessageIntervall", "1");
  SetTimer("CheckPatientTime", "05:45");
  size_t failure = 0;
  // The hook reads fail and failure at each call, so the test changes its behaviour between ticks.
  bool fail = true;
  SchedulerHooks hooks = RecordingHooks();
  hooks.claimHeads = [&] {
    Note("heads");
    if (fail) failures[failure].first();
  };
  Create(std::move(hooks));

  EXPECT_EQ(TickAt(At(13, 5, 45)), "full heads");  // the daily work waits for a tick that gets there
  failure = 1;
  EXPECT_EQ(TickAt(At(13, 5, 46)), "full heads");
  fail = false;
  // Still inside the 05:45 hour and not yet run today, the daily work comes on the first tick
  // whose normal work succeeds, followed by the update check the failing ticks never reached.
  EXPECT_EQ(TickAt(At(13, 5, 47)), kNormalWork + " daily update");
  EXPECT_EQ(Log("TimerError_"),
            "05:45:00 Error in Timer2Timer: database gone\r\n"
            "05:46:00 Error in Timer2Timer: unknown exception\r\n");
}

// The tray window's buttons: the normal work at once whatever the countdown
// says, and the update check forced, each with the timer held.
TEST_F(SchedulerTickTest, TheButtonsRunTheNormalWorkAtOnceAndTheForcedUpdateCheck) {
  // An interval of 5 keeps the countdown from running out, so the normal work below comes from the
  // button alone.
  SetTimer("GetMessageIntervall", "5");
  Create(RecordingHooks());
  installation_.Clock().Set(At(13, 10, 1));
  scheduler_->CheckMessagesFromFK();
  EXPECT_EQ(tick_, kNormalWork);
  tick_.clear();
  // The button passes true to the update hook; false from the hook means no restart.
  EXPECT_FALSE(scheduler_->UpdateVardbro());
  EXPECT_EQ(tick_, "update forced");
  EXPECT_TRUE(restarts_->Calls().empty());
  // The button's work did not count as a tick: the countdown is where it was.
  EXPECT_EQ(TickAt(At(13, 10, 2)), "update");
}

struct UpdateButtonCase {
  const char* name;
  bool asService;
  const char* restart;
};

class SchedulerUpdateButtonTest : public SchedulerTickTest, public ::testing::WithParamInterface<UpdateButtonCase> {};

// A new version restarts the way of the run mode, and the old program's timer
// stays off until the restart ends it.
TEST_P(SchedulerUpdateButtonTest, ANewVersionRestartsTheRunModeAndStopsTheOldProgramsTimer) {
  const UpdateButtonCase& c = GetParam();
  SchedulerHooks hooks;
  // Only a forced check, that is the button's, finds a new version, so the timer's own ticks never
  // restart.
  hooks.updateProgram = [](bool forcecheck) { return forcecheck; };
  // Atomic because the full fetch runs on the timer thread while the test reads the count.
  std::atomic<int> ticks = 0;
  hooks.fullFetch = [&ticks] { ++ticks; };
  SetTimer("GetMessageIntervall", "1");
  // A 20 ms period lets the real timer thread tick quickly; the one-minute deadline below bounds
  // the wait for the first tick.
  Scheduler& scheduler = Create(std::move(hooks), c.asService, {.tickPeriod = std::chrono::milliseconds(20)});
  scheduler.StartServing();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (ticks == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_GT(ticks, 0);

  EXPECT_TRUE(scheduler.UpdateVardbro());
  EXPECT_EQ(restarts_->Calls(), std::vector<std::string>{c.restart});
  const int ticksAfterUpdate = ticks;
  // 200 ms covers ten tick periods, so an enabled timer would have raised the count.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(ticks, ticksAfterUpdate);
}

INSTANTIATE_TEST_SUITE_P(Modes, SchedulerUpdateButtonTest,
                         ::testing::Values(UpdateButtonCase{"Service", true, "batch <scripts folder>"},
                                           UpdateButtonCase{"Application", false, "hand-over"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(SchedulerTickTest, AFailedUpdateRestartEndsTheTick) {
  SchedulerHooks hooks;
  // Every tick finds a new version, so the 05:40 tick's update check starts a service restart,
  // which throws.
  hooks.updateProgram = [](bool) { return true; };
  Create(std::move(hooks), true);
  restarts_->FailWith("cannot start /opt/vardbro/RestartVardbro.sh: No such file or directory");
  TickAt(At(13, 5, 40));  // the daily restart is due too, but the tick ends first
  EXPECT_EQ(restarts_->Calls(), std::vector<std::string>{"batch <scripts folder>"});
  EXPECT_EQ(Log("TimerError_"),
            "05:40:00 Error in Timer2Timer: cannot start /opt/vardbro/RestartVardbro.sh: No such "
            "file or directory\r\n");
  // Empty because the tick ended before the daily restart announced itself.
  EXPECT_EQ(Log("RestartService_"), "");
}

}  // namespace
}  // namespace vardbro
