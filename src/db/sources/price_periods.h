#pragma once

#include <cstdint>

#include "db/data_module.h"
#include "db/query/field_value.h"

namespace vardbro {

// The price period (PRISPERIODNR) of a clinic on a date: the clinic's own
// active period that strictly contains the date, else the general active one,
// 0 when there is none. Asked again for the same clinic and date, it answers
// from the open pricePeriods without reading the database.
int32_t PrisperiodForDate(DataModule& dm, int32_t kliniknr, const DateTimeValue& date);

}  // namespace vardbro
