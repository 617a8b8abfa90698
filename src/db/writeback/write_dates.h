#pragma once

#include "db/query/field_value.h"
#include "tanden/model/values.h"

// The calendar dates of FK's answers as the write-back stores them ("now" and
// "today" are db/query/database_time.h).
namespace vardbro {

// An answer's date as the database holds it. A date that was not given
// (0000-00-00) is the zero date 1899-12-30, as the practice applications read
// it; an impossible date (2024-02-30) throws std::invalid_argument.
DateTimeValue FromAnswerDate(const tanden::Date& date);
// NULL for a date whose whole-day part is 0 (not given, or 1899-12-30), else
// the date.
FieldValue AnswerDateOrNull(const tanden::Date& date);

// Whole days since 1899-12-30 (the clients' date numbers), negative before it.
int DayNumber(const DateTimeValue& value);

}  // namespace vardbro
