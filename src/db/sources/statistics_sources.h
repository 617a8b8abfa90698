#pragma once

#include <cstdint>
#include <vector>

#include "db/data_module.h"
#include "db/sources/source_rows.h"

// The statistical visits of special dental care still to be reported.
namespace vardbro {

// Every registration waiting to be reported (unsentStbStatistics).
std::vector<PendingStatisticalVisit> ReadPendingStatisticalVisits(DataModule& dm);
// The treatments of registration `lopnr` (registrationTreatments).
StatisticalVisitRows ReadStatisticalVisit(DataModule& dm, int32_t lopnr);

}  // namespace vardbro
