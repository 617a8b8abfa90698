#pragma once

#include <string>

#include "support/test_database.h"

namespace vardbro::patient_bench {

// Patients numbered from `first`, each with a Swedish personal number of its
// own (born 1970–1999) and a booking of status 1 on `day` (yyyy-mm-dd).
void AddBookedPatients(testing::TestDatabase& database, int first, int count, const std::string& day);

// The personal number of such a patient, without its dash.
std::string IdentityOf(int patientnr);

}  // namespace vardbro::patient_bench
