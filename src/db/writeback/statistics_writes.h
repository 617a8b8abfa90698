#pragma once

#include <optional>

#include "db/data_module.h"
#include "db/query/field_value.h"
#include "db/sources/source_rows.h"

namespace vardbro {

// SKICKADTILLFK of the registration's PATFHB row (statisticsVisit, on
// database1) := `when`, or emptied (nullopt: FK did not get the visit, it is
// pending again). False, and nothing written, when the key does not find
// exactly one row.
bool SetStatisticsVisitReported(DataModule& dm, const PendingStatisticalVisit& visit,
                                const std::optional<DateTimeValue>& when);

}  // namespace vardbro
