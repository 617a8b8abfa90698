/*
 * Drives the program's periodic work. A background thread ticks every tickPeriod while serving is
 * enabled, and each tick runs the fetches, the batch runs, the daily patient work, the update
 * check and the daily restart through the given hooks. One turn, guarded by mutex_ and changed_,
 * makes ticks and the operator commands CheckMessagesFromFK and UpdateVardbro run one at a time,
 * and ending a turn restarts the tick period. The watchdog is armed for each tick and restarts the
 * program in its run mode through Restarts. StopServing and the destructor wait for a running turn
 * unless they are called from the turn's own thread or the watchdog.
 */
#include "program/scheduler/scheduler.h"

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "util/allocator_upkeep.h"
#include "util/program_folders.h"
#include "util/scope_exit.h"

namespace vardbro {

namespace {

void RunHook(const std::function<void()>& hook) {
  // An unset hook is skipped, so a scheduler without hooks ticks without work.
  if (hook) hook();
}

// Counts one tick; true when the interval is reached, which starts the count
// anew.
bool CountDown(int& ticksSinceLastRun, int interval) {
  // With interval 3, the calls give false, false, then true and reset to 0. An interval of 1 or
  // less is due on every tick.
  if (++ticksSinceLastRun < interval) return false;
  ticksSinceLastRun = 0;
  return true;
}

// Due from `time` to the end of its hour.
bool InHourFrom(const LocalDateTime& now, const TimeOfDay& time) {
  // For a time of 02:30, ticks from 02:30 to 02:59 are due; 01:45 and 03:10 are not.
  return now.hour == time.hour && now.minute >= time.minute;
}

std::string MessageOf(std::exception_ptr error) {
  try {
    // Turns a caught exception into log text; anything that is not a std::exception becomes
    // "unknown exception".
    std::rethrow_exception(std::move(error));
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace

Scheduler::Scheduler(ServiceModule& module, SchedulerHooks hooks, std::unique_ptr<Restarts> restarts,
                     SchedulerOptions options)
    : module_(module),
      hooks_(std::move(hooks)),
      restarts_(std::move(restarts)),
      options_(options),
      timers_(module.Timers()),
      watchDog_(options.watchDogPeriod, [this] { WatchDogTimerTimer(); }),
      timerThread_([this] { TimerThread(); }) {}

Scheduler::~Scheduler() {
  {
    std::unique_lock lock(mutex_);
    shuttingDown_ = true;
    enabled_ = false;
    changed_.notify_all();
    // On the turn holder's thread or the watchdog's, waiting for the turn to end would never
    // return, so the wait is skipped.
    if (!HoldsTurnOrWatches()) changed_.wait(lock, [this] { return !turnTaken_; });
  }
  // With shuttingDown_ set and the waiters notified, the timer loop leaves, and the join can
  // finish.
  timerThread_.join();
}

void Scheduler::StartServing() {
  std::lock_guard lock(mutex_);
  // A repeated start changes nothing, so it does not push the next tick back.
  if (enabled_) return;
  enabled_ = true;
  // The first tick comes one full period after starting, not at once.
  nextTick_ = std::chrono::steady_clock::now() + options_.tickPeriod;
  changed_.notify_all();
}

void Scheduler::StopServing() {
  std::unique_lock lock(mutex_);
  enabled_ = false;
  changed_.notify_all();
  // Called from inside a tick or from the watchdog, a wait for the turn to end would never return;
  // otherwise this returns only after any running turn has ended.
  if (HoldsTurnOrWatches()) return;
  changed_.wait(lock, [this] { return !turnTaken_; });
}

bool Scheduler::HoldsTurnOrWatches() const {
  // The holder check matters: turnTaken_ alone would also be true during another thread's turn,
  // which must be waited for.
  return (turnTaken_ && turnHolder_ == std::this_thread::get_id()) || watchDog_.OnWatchDogThread();
}

void Scheduler::TakeTurn(std::unique_lock<std::mutex>& lock) {
  // The caller holds the lock; the wait releases it until the turn is free.
  changed_.wait(lock, [this] { return !turnTaken_; });
  turnTaken_ = true;
  turnHolder_ = std::this_thread::get_id();
}

void Scheduler::EndTurn() {
  std::lock_guard lock(mutex_);
  turnTaken_ = false;
  turnHolder_ = {};
  // The timer was held for the turn and runs again from now.
  nextTick_ = std::chrono::steady_clock::now() + options_.tickPeriod;
  changed_.notify_all();
}

void Scheduler::RunExclusive(const std::function<void()>& work) {
  {
    std::unique_lock lock(mutex_);
    TakeTurn(lock);
  }
  // EndTurn runs even when the work throws, so no exception leaves the turn taken for good.
  const ScopeExit endTurn([this] { EndTurn(); });
  work();
}

void Scheduler::Timer2Timer() {
  RunExclusive([this] { Tick(); });
}

void Scheduler::TimerThread() {
  std::unique_lock lock(mutex_);
  while (!shuttingDown_) {
    if (!enabled_ || turnTaken_) {
      // While disabled, or while a command holds the turn, the thread sleeps until StartServing,
      // StopServing, EndTurn or shutdown notifies it.
      changed_.wait(lock);
    } else if (std::chrono::steady_clock::now() < nextTick_) {
      // wait_until may wake early or on any notification; the loop checks every condition again.
      changed_.wait_until(lock, nextTick_);
    } else {
      TakeTurn(lock);
      // The lock is released during the tick so other threads can use the mutex; they still wait
      // for the turn.
      lock.unlock();
      Tick();
      EndTurn();
      lock.lock();
    }
  }
}

void Scheduler::Tick() {
  // Armed for the whole tick and disarmed at its end; a tick that does not finish in the
  // watchdog's period makes it call WatchDogTimerTimer.
  watchDog_.Arm();
  try {
    QuickFetch();
    NormalWork();
    if (IsCheckPatientTime()) DailyPatientWork();
    UpdateCheck(false);
    RestartServiceDaily();
  } catch (...) {
    // One error ends the rest of this tick's steps: a failing quick fetch also skips normal work,
    // the daily work, the update check and the restart.
    module_.LogError("Error in Timer2Timer: " + MessageOf(std::current_exception()), "TimerError_", 0);
  }
  // Once a minute what the commands and runs freed goes back to the system;
  // otherwise it stays resident in the allocator's arenas.
  ReturnFreeMemory();
  watchDog_.Disarm();
}

void Scheduler::QuickFetch() {
  // An interval of 0 or less turns the quick fetch off.
  if (timers_.timer1QuickInterval > 0 && CountDown(downtotimer1QuickInterval_, timers_.timer1QuickInterval)) {
    RunHook(hooks_.quickFetch);
  }
}

void Scheduler::NormalWork() {
  // The count runs even when the hooks are unset.
  if (!CountDown(downtotimer1Interval_, timers_.timer1Interval)) return;
  RunNormalWork();
}

void Scheduler::RunNormalWork() {
  RunHook(hooks_.fullFetch);
  RunHook(hooks_.claimHeads);
  RunHook(hooks_.preAssessments);
  RunHook(hooks_.preAssessmentsStb);
  RunHook(hooks_.statisticalVisits);
}

void Scheduler::DailyPatientWork() {
  // The import runs only when a directory is configured and exists. Its errors are logged here, so
  // the daily patient check below runs whatever the import did.
  if (const std::string& directory = module_.VemlaDirectory(); !directory.empty()) {
    std::error_code error;
    // The error_code overload reports false for an unreadable path instead of throwing.
    if (!std::filesystem::is_directory(directory, error)) {
      module_.LogError("Vemla_Path does not Exist: " + directory, "TimerError_", 0);
    } else if (hooks_.vemlaImport) {
      try {
        hooks_.vemlaImport(directory);
      } catch (...) {
        module_.LogError("Error in Read_Vemla; " + MessageOf(std::current_exception()), "TimerError_", 0);
      }
    }
  }
  RunHook(hooks_.dailyPatientCheck);
}

bool Scheduler::UpdateCheck(bool forcecheck) {
  // An unset hook means no update; true means a new program is in place and the run mode restarts.
  const bool newProgramInPlace = hooks_.updateProgram && hooks_.updateProgram(forcecheck);
  if (!newProgramInPlace) return false;
  module_.LogError(module_.RunningAsService() ? "New version available. Restarting service."
                                              : "New version available. Restarting application.",
                   "UpdateService_", 0);
  RestartRunMode();
  return true;
}

void Scheduler::CheckMessagesFromFK() {
  // The batch work runs in a turn of its own, outside any tick, and leaves the tick counters as
  // they are.
  RunExclusive([this] { RunNormalWork(); });
}

std::string Scheduler::CheckConnection() {
  // Runs without taking a turn, so it may overlap a tick.
  if (!hooks_.checkConnection) throw std::logic_error("no connectivity test is given to the scheduler");
  return hooks_.checkConnection();
}

bool Scheduler::UpdateVardbro() {
  bool restarting = false;
  RunExclusive([&] { restarting = UpdateCheck(true); });
  if (restarting) {
    // The restart ends this program soon; no tick runs the old program's
    // work meanwhile.
    std::lock_guard lock(mutex_);
    // Set after the turn has ended, so a tick could still start in between.
    enabled_ = false;
    changed_.notify_all();
  }
  return restarting;
}

bool Scheduler::IsCheckPatientTime() {
  try {
    const TimePoint now = module_.ProgramClock().Now();
    const LocalDateTime local = ToLocal(now);
    if (!InHourFrom(local, timers_.checkPatientTime)) return false;
    // With a check time of 06:00, the first tick in the 06 hour runs the work and stores its time;
    // later ticks that day see the same date and skip.
    if (DateOf(ToLocal(lastCheckPatientRun_)) >= DateOf(local)) return false;
    lastCheckPatientRun_ = now;
    return true;
  } catch (...) {
    module_.LogError("Error in sendSMSNow; " + MessageOf(std::current_exception()), "GeneralError_", 0);
    return false;
  }
}

void Scheduler::RestartServiceDaily() {
  try {
    const LocalDateTime now = module_.ProgramClock().LocalNow();
    // Every tick in the restart hour on a date after startDate calls RestartRunMode.
    if (DateOf(now) <= timers_.startDate || !InHourFrom(now, timers_.restartTime)) return;
    module_.LogError(module_.RunningAsService() ? "Restarting Vardbro;" : "Restarting Vardbro-Program;",
                     "RestartService_", 0);
    RestartRunMode();
  } catch (...) {
    module_.LogError("Error in RestartServiceDaily; " + MessageOf(std::current_exception()), "RestartService_", 0);
  }
}

void Scheduler::WatchDogTimerTimer() {
  try {
    module_.LogError("TimerEvent not responding. Restarting service.", "WatchDog_", 0);
    // This runs on the watchdog's thread; HoldsTurnOrWatches keeps a StopServing reached from here
    // from waiting for the hung tick.
    RestartRunMode();
  } catch (...) {
    module_.LogError("Error in WatchDogTimerTimer: " + MessageOf(std::current_exception()), "WatchDog_", 0);
  }
}

void Scheduler::RestartRunMode() {
  // Service mode restarts through the ready-scripts folder of the current program folders,
  // application mode by hand-over.
  if (module_.RunningAsService()) {
    restarts_->RestartViaBatch(ReadyScriptsFolder(CurrentProgramFolders()));
  } else {
    restarts_->RestartByHandOver();
  }
}

}  // namespace vardbro
