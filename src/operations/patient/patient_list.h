#pragma once

#include <string>
#include <string_view>

#include "db/writeback/patient_import.h"
#include "util/clock.h"

// The external patient lists: one file a day, a patient a line, fields apart
// by tabs. Fields 1–4 are not used; 5 begins with the 12-digit personal
// identity number; 6 is "surname, first name"; 7–9 address, postal code and
// city; more fields are not used.
namespace vardbro {

// "SPDORAL_" + yyyymmdd + ".txt" for the day.
std::string PatientListFileName(const LocalDateTime& day);

// The patient of one line (UTF-8, without its line end): the personal
// number as yyyymmdd-nnnn, the birth date yyyy-mm-dd (for a co-ordination
// number, whose day is the day of birth + 60, the real day), the control number
// (the last four digits), the sex ("M" for an odd eleventh digit, else "K"),
// surname (before the comma), first name (after the comma), address,
// postal code and city (empty when the line ends before them). Throws
// std::invalid_argument saying what is wrong when the line has no name field
// or its identity number is not twelve digits beginning with a date.
PatientListRow ParsePatientListLine(std::string_view line);

}  // namespace vardbro
