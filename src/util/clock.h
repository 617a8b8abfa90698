#pragma once

#include <chrono>
#include <string>

namespace vardbro {

using TimePoint = std::chrono::system_clock::time_point;

// A calendar date and wall-clock time in the machine's local time zone.
struct LocalDateTime {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;

  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

LocalDateTime ToLocal(TimePoint t);
TimePoint FromLocal(const LocalDateTime& local);
// The calendar day of a local moment, for comparing days.
std::chrono::year_month_day DateOf(const LocalDateTime& local);

// "YYYYMMDD", as in the names of the daily log files.
std::string FormatCompactDate(const LocalDateTime& local);
// "HH:NN:SS", 24-hour.
std::string FormatClockTime(const LocalDateTime& local);

// Source of "now" and of waiting. Code that decides by the date or time of day
// takes a Clock so that tests can put it at any moment and let waits pass
// without sleeping.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint Now() const = 0;
  virtual void SleepFor(std::chrono::milliseconds duration) = 0;

  LocalDateTime LocalNow() const { return ToLocal(Now()); }

  // The real clock; safe to share between threads.
  static Clock& System();
};

}  // namespace vardbro
