#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/data_module.h"

namespace vardbro {

// A clinic to ask for FK's queued answers, or (quick run) a request awaiting
// its answer.
struct FetchTarget {
  std::string levnr1;
  int32_t kliniknr = 0;
  std::string personnr;
  std::string requestId;  // quick run: REQUESTID
  int32_t fklopnr = 0;    // quick run: FKLOPNR
};

// The clinics (agencyClinics) or, for a quick run, the requests awaiting their
// answers (pendingQuickRequests), in the query's order.
std::vector<FetchTarget> ReadFetchTargets(DataModule& dm, bool quick);

}  // namespace vardbro
