#pragma once

#include <string>

#include "host/telemetry/program_metrics.h"
#include "program/status/status_snapshot.h"

namespace vardbro {

// The metrics page: the program's own families (ProgramMetrics::Render) and
// the gauges read from the snapshot at scrape time, in the Prometheus text
// format. Per organisation (labelled with the organisation numbers of the
// slots only): answers pending and left for an operator, whether its
// database answered, days to its certificate's end; then the process's
// resident memory and uptime. A value the snapshot does not know (the
// answers of a database that is away, a certificate not found) has no
// sample, rather than a made-up one.
std::string RenderStatusMetrics(const StatusSnapshot& snapshot, const ProgramMetrics& metrics);

}  // namespace vardbro
