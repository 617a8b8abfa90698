/*
 * Renders the metrics text: the program's own families first, then gauges built from a
 * StatusSnapshot. PerOrganisation walks the slots once. It labels each slot by its organisation
 * number, or "slot N" when that is blank, skips any label already seen, and fills four sample
 * lists. RenderStatusMetrics then writes each list as one gauge family, followed by two unlabelled
 * process gauges.
 */
#include "program/status/status_metrics.h"

#include <set>
#include <utility>
#include <vector>

#include "program/status/certificate_health.h"
#include "util/metrics/metric_families.h"

namespace vardbro {

namespace {

using Samples = std::vector<std::pair<LabelValues, double>>;

// A fresh family is built on each scrape, so only the given samples appear. An empty list still
// writes the HELP and TYPE lines, as the test without slots expects.
void RenderGauge(std::string& out, const char* name, const char* help, std::vector<std::string> labels,
                 const Samples& samples) {
  GaugeFamily family(name, help, std::move(labels));
  family.Replace(samples);
  family.Render(out);
}

// An organisation's label: its number as the slot stores it. A number two
// slots share is counted once, under the first.
struct OrganisationSamples {
  Samples pending, failed, databaseUp, certificateDays;
};

OrganisationSamples PerOrganisation(const StatusSnapshot& snapshot) {
  OrganisationSamples samples;
  std::set<std::string> seen;
  for (const SlotStatus& slot : snapshot.slots) {
    // For example, slot 3 with no organisation number is labelled "slot 3".
    const std::string organisation = slot.orgnr.empty() ? "slot " + std::to_string(slot.number) : slot.orgnr;
    if (!seen.insert(organisation).second) continue;
    const LabelValues label = {organisation};
    if (slot.namesDatabase) {
      // An unreachable database gives database_up 0 but no pending or failed samples, since those
      // counts are unknown.
      samples.databaseUp.emplace_back(label, slot.database.reachable ? 1 : 0);
      if (slot.database.reachable) {
        samples.pending.emplace_back(label, static_cast<double>(slot.database.pending));
        samples.failed.emplace_back(label, static_cast<double>(slot.database.failed));
      }
    }
    // An ended certificate gives negative days. A certificate with no end time, because it was not
    // found, gives no sample.
    if (const std::optional<int> days = DaysToExpiry(slot.certificate, snapshot.takenAt)) {
      samples.certificateDays.emplace_back(label, *days);
    }
  }
  return samples;
}

}  // namespace

std::string RenderStatusMetrics(const StatusSnapshot& snapshot, const ProgramMetrics& metrics) {
  std::string out;
  metrics.Render(out);
  const OrganisationSamples organisations = PerOrganisation(snapshot);
  RenderGauge(out, "vardbro_answers_pending", "Answers from FK kept in the practice database and not yet applied.",
              {"organisation"}, organisations.pending);
  RenderGauge(
      out, "vardbro_answers_failed",
      "Answers from FK kept in the practice database and left for an operator (failed too often or unreadable).",
      {"organisation"}, organisations.failed);
  RenderGauge(out, "vardbro_database_up", "Whether the organisation's practice database answered (1) or not (0).",
              {"organisation"}, organisations.databaseUp);
  RenderGauge(out, "vardbro_certificate_expiry_days",
              "Whole days until the organisation's client certificate ends (negative once it has ended).",
              {"organisation"}, organisations.certificateDays);
  RenderGauge(out, "vardbro_process_resident_memory_bytes", "Resident memory of the vardbro process.", {},
              {{{}, static_cast<double>(snapshot.residentBytes)}});
  RenderGauge(out, "vardbro_uptime_seconds", "Seconds since the program started.", {}, {{{}, snapshot.uptime.count()}});
  return out;
}

}  // namespace vardbro
