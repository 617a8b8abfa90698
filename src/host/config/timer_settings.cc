/*
 * Reads the scheduler settings from \Timers, using defaults when a value is missing or does not
 * parse. startDate is the clock's local date at the time of reading. Both intervals are clamped,
 * and the keys are read with the spelling "Intervall".
 */
#include "host/config/timer_settings.h"

#include <algorithm>

#include "host/registry/settings.h"
#include "util/text.h"

namespace vardbro {

TimerSettings ReadTimerSettings(const Clock& clock) {
  constexpr std::string_view kTimers = "\\Timers";
  TimerSettings settings;
  settings.checkPatientTime = ParseTimeOfDay(ReadSetting(kTimers, "CheckPatientTime")).value_or(TimeOfDay{5, 45, 0});
  settings.startDate = DateOf(clock.LocalNow());
  settings.restartTime = ParseTimeOfDay(ReadSetting(kTimers, "RestartTime")).value_or(TimeOfDay{5, 35, 0});
  // The floor of 1 turns a stored 0 or negative value into 1.
  settings.timer1Interval = std::max(1, ParseInteger(ReadSetting(kTimers, "GetMessageIntervall")).value_or(5));
  settings.timer1QuickInterval =
      std::max(0, ParseInteger(ReadSetting(kTimers, "GetMessageQuickIntervall")).value_or(0));
  return settings;
}

}  // namespace vardbro
