/*
 * Turns the calendar dates in FK's answers into the database's date-times, or into NULL, and
 * counts whole days from 1899-12-30 with std::chrono calendar arithmetic.
 */
#include "db/writeback/write_dates.h"

#include <chrono>
#include <stdexcept>
#include <string>

namespace vardbro {

DateTimeValue FromAnswerDate(const tanden::Date& date) {
  // A default-constructed Date means "not given" and yields a default DateTimeValue, so it is
  // never checked for validity.
  if (date == tanden::Date{}) return DateTimeValue{};
  if (!tanden::IsValidDate(date)) {
    throw std::invalid_argument("the date " + tanden::FormatDate(date) + " does not exist");
  }
  return DateTimeValue{LocalDateTime{date.year, date.month, date.day, 0, 0, 0}, 0};
}

FieldValue AnswerDateOrNull(const tanden::Date& date) {
  const DateTimeValue value = FromAnswerDate(date);
  // For example, 1899-12-30 counts as day 0 and becomes NULL, while 1900-01-01 counts as day 2 and
  // is written.
  return DayNumber(value) == 0 ? FieldValue() : FieldValue::DateTime(value);
}

int DayNumber(const DateTimeValue& value) {
  using namespace std::chrono;
  const sys_days day = year{value.local.year} / value.local.month / value.local.day;
  // The day count is the difference in sys_days, so 2024-03-05 gives 45356 and days before the
  // zero date give negative numbers.
  const sys_days zero = year{1899} / 12 / 30;
  return static_cast<int>((day - zero).count());
}

}  // namespace vardbro
