#pragma once

#include <chrono>

#include "host/config/time_of_day.h"
#include "util/clock.h"

namespace vardbro {

// The scheduler's settings as read at start; the scheduler counts its ticks
// against them.
struct TimerSettings {
  TimeOfDay checkPatientTime;             // daily patient run; 05:45 when no time
  std::chrono::year_month_day startDate;  // the day the program started
  TimeOfDay restartTime;                  // daily restart; 05:35 when missing or no time
  int timer1Interval = 5;                 // normal fetch every n ticks, at least 1
  int timer1QuickInterval = 0;            // quick fetch every n ticks; 0 = none
};

TimerSettings ReadTimerSettings(const Clock& clock);

}  // namespace vardbro
