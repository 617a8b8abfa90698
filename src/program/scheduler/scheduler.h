#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "host/config/timer_settings.h"
#include "host/serving_switch.h"
#include "program/scheduler/restarts.h"
#include "program/scheduler/scheduler_hooks.h"
#include "program/scheduler/watchdog.h"
#include "program/service/norvidafk.h"
#include "program/tray/tray_work.h"
#include "util/clock.h"

namespace vardbro {

struct SchedulerOptions {
  std::chrono::milliseconds tickPeriod{60'000};
  std::chrono::milliseconds watchDogPeriod{900'000};
};

// The program's own work: a tick on a thread of its own (commands and the tray
// window never wait for a fetch), one tick period after the end of the
// previous one, so ticks never overlap. The work of a tick, in order: the
// quick fetch and the normal work when their countdowns run out, the daily
// patient work once a day, the update check and the daily restart. A watchdog
// restarts the program when a tick hangs.
//
// "Vardbro aktiv" switches the timer: StartServing enables it, StopServing
// disables it and waits for a running tick to end. The tray window's buttons
// run its work through TrayWork.
class Scheduler final : public ServingSwitch, public TrayWork {
 public:
  // Reads the timer settings, the run mode, the program's directory, the
  // Vemla directory and the clock from the module and reports through it.
  Scheduler(ServiceModule& module, SchedulerHooks hooks, std::unique_ptr<Restarts> restarts,
            SchedulerOptions options = {});
  // Stops the timer and waits for a running tick.
  ~Scheduler() override;
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  void StartServing() override;
  // Waits for a running tick, unless called from inside a tick or the work of
  // RunExclusive (a restart that clears "Vardbro aktiv") or by the watchdog,
  // whose tick hangs.
  void StopServing() override;

  // Runs `work` on the calling thread with the timer held: it waits for a
  // running tick, no tick starts meanwhile, and afterwards the timer runs
  // again, one period later, when it is enabled. Exceptions reach the caller.
  void RunExclusive(const std::function<void()>& work);

  // One tick, run on the calling thread as RunExclusive does.
  void Timer2Timer();

  void CheckMessagesFromFK() override;
  bool UpdateVardbro() override;
  std::string CheckConnection() override;

  // True at the first call between the daily patient time and the end of its
  // hour, once per calendar day.
  bool IsCheckPatientTime();
  // The daily restart: due from the restart time to the end of its hour, on
  // any day after the program started.
  void RestartServiceDaily();
  // The watchdog's expiry while a tick still runs.
  void WatchDogTimerTimer();

 private:
  void TimerThread();
  void Tick();
  void QuickFetch();
  void NormalWork();
  void RunNormalWork();
  void DailyPatientWork();
  // True when a new executable is in place; the restart has then been started.
  bool UpdateCheck(bool forcecheck);
  // Service mode: the restart script in the program's directory; application
  // mode: the hand-over.
  void RestartRunMode();
  // Under `lock`: waits until no tick or exclusive work runs and takes the turn.
  void TakeTurn(std::unique_lock<std::mutex>& lock);
  void EndTurn();
  bool HoldsTurnOrWatches() const;

  ServiceModule& module_;
  const SchedulerHooks hooks_;
  const std::unique_ptr<Restarts> restarts_;
  const SchedulerOptions options_;
  const TimerSettings timers_;

  // Touched only by the holder of the turn.
  int downtotimer1Interval_ = 0;
  int downtotimer1QuickInterval_ = 0;
  TimePoint lastCheckPatientRun_{};  // long past

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool enabled_ = false;
  bool shuttingDown_ = false;
  bool turnTaken_ = false;  // a tick or exclusive work runs
  std::thread::id turnHolder_;
  std::chrono::steady_clock::time_point nextTick_;

  WatchDog watchDog_;
  std::thread timerThread_;  // last: it runs on everything above
};

}  // namespace vardbro
