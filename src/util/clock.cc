/*
 * Converts between system time points and local calendar fields, and formats those fields as text.
 * Clock::System hands out one shared SystemClock instance as the real clock.
 */
#include "util/clock.h"

#include <cstdio>
#include <ctime>
#include <thread>

namespace vardbro {

LocalDateTime ToLocal(TimePoint t) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  // localtime_r writes into the caller's tm rather than a shared buffer, so concurrent calls do
  // not interfere.
  localtime_r(&seconds, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

TimePoint FromLocal(const LocalDateTime& local) {
  std::tm tm{};
  tm.tm_year = local.year - 1900;
  tm.tm_mon = local.month - 1;
  tm.tm_mday = local.day;
  tm.tm_hour = local.hour;
  tm.tm_min = local.minute;
  tm.tm_sec = local.second;
  // The value -1 lets mktime decide whether daylight saving time applies to that local moment.
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

std::chrono::year_month_day DateOf(const LocalDateTime& local) {
  return {std::chrono::year(local.year), std::chrono::month(static_cast<unsigned>(local.month)),
          std::chrono::day(static_cast<unsigned>(local.day))};
}

std::string FormatCompactDate(const LocalDateTime& local) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d", local.year, local.month, local.day);
  return text;
}

std::string FormatClockTime(const LocalDateTime& local) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.hour, local.minute, local.second);
  return text;
}

namespace {

class SystemClock final : public Clock {
 public:
  TimePoint Now() const override { return std::chrono::system_clock::now(); }
  void SleepFor(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

}  // namespace

Clock& Clock::System() {
  // A function-local static is constructed once, even when the first calls come from several
  // threads.
  static SystemClock clock;
  return clock;
}

}  // namespace vardbro
