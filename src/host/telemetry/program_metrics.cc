/*
 * Keeps two kinds of state. The first is labelled counter and histogram families, updated by each
 * recording call and written out by Render in a fixed order. The second is last-seen records per
 * certificate, per organisation slot and for the update check, guarded by one mutex and returned
 * as copies. Detail and error texts are cut to kDetailLength before they are stored. Uptime uses
 * the steady clock, so changes to the wall clock do not skew it, while Started and the records use
 * the injected Clock.
 */
#include "host/telemetry/program_metrics.h"

namespace vardbro {

namespace {

// Cuts by bytes: a 500-byte detail keeps its first 300 bytes, and a shorter text stays whole.
std::string Cut(std::string_view text) {
  return std::string(text.substr(0, std::min(text.size(), ProgramMetrics::kDetailLength)));
}

}  // namespace

// started_ comes from the injected clock for display, and startedSteady_ comes from the steady
// clock for Uptime; both are taken once, here.
ProgramMetrics::ProgramMetrics(Clock& clock)
    : clock_(clock),
      started_(clock.Now()),
      startedSteady_(std::chrono::steady_clock::now()),
      commands_("vardbro_commands_total", "Commands answered, by command and outcome.", {"command", "outcome"}),
      commandDurations_("vardbro_command_duration_seconds", "Time from a command's arrival to its reply.", {"command"},
                        DurationBuckets()),
      agencyExchanges_("vardbro_fk_exchanges_total", "SOAP exchanges with FK, by operation and outcome.",
                       {"operation", "outcome"}),
      agencyExchangeDurations_("vardbro_fk_exchange_duration_seconds", "Time of a SOAP exchange with FK.",
                               {"operation"}, DurationBuckets()),
      fetchRuns_("vardbro_fetch_runs_total", "Runs fetching FK's queued answers, by mode and outcome.",
                 {"mode", "outcome"}),
      fetchAnswers_("vardbro_fetch_answers_total",
                    "Answer parts from FK a fetch run applied or left pending, by kind and outcome.",
                    {"kind", "outcome"}),
      databaseConnectFailures_("vardbro_database_connect_failures_total",
                               "Connections to a practice database that could not be opened.", {}),
      updateChecks_("vardbro_update_checks_total", "Checks for a new program, by outcome.", {"outcome"}) {
  // Present from the start, so that an alert on its increase sees the first one.
  databaseConnectFailures_.Add({}, 0);
}

void ProgramMetrics::CommandServed(std::string_view command, std::string_view outcome, Seconds took) {
  commands_.Add({command, outcome});
  commandDurations_.Observe({command}, took.count());
}

void ProgramMetrics::AgencyExchanged(std::string_view certificateSerial, std::string_view operation,
                                     std::string_view outcome, std::string_view detail, Seconds took) {
  // The families are updated outside recordsMutex_, which guards only the record maps and the
  // update record.
  agencyExchanges_.Add({operation, outcome});
  agencyExchangeDurations_.Observe({operation}, took.count());
  // The record is built before locking, so the clock call and the string copies stay out of the
  // critical section.
  AgencyExchangeRecord record{clock_.Now(), std::string(operation), std::string(outcome), Cut(detail)};
  std::lock_guard lock(recordsMutex_);
  // The map's std::less<> allows lookup by string_view; a std::string is built only when a new
  // entry is inserted.
  const auto known = lastExchanges_.find(certificateSerial);
  if (known != lastExchanges_.end()) {
    known->second = std::move(record);
  } else if (lastExchanges_.size() < kMaxCertificatesRemembered) {
    lastExchanges_.emplace(std::string(certificateSerial), std::move(record));
  }
}

void ProgramMetrics::FetchRunEnded(std::string_view mode, std::string_view outcome) { fetchRuns_.Add({mode, outcome}); }

void ProgramMetrics::AnswerProcessed(std::string_view kind, std::string_view outcome) {
  fetchAnswers_.Add({kind, outcome});
}

void ProgramMetrics::SlotFetched(int slot, SlotFetchRecord record) {
  record.lastError = Cut(record.lastError);
  std::lock_guard lock(recordsMutex_);
  // operator[] creates or overwrites the slot's record; unlike certificates, slots have no cap.
  lastFetches_[slot] = std::move(record);
}

// Adds to the single unlabelled series that the constructor created at zero.
void ProgramMetrics::DatabaseConnectFailed() { databaseConnectFailures_.Add({}); }

void ProgramMetrics::UpdateChecked(std::string_view outcome, std::string_view detail) {
  updateChecks_.Add({outcome});
  std::lock_guard lock(recordsMutex_);
  lastUpdateCheck_ = UpdateCheckRecord{clock_.Now(), std::string(outcome), Cut(detail)};
}

// The steady-clock difference converts to a duration in double seconds.
Seconds ProgramMetrics::Uptime() const { return std::chrono::steady_clock::now() - startedSteady_; }

std::optional<AgencyExchangeRecord> ProgramMetrics::LastExchangeWith(std::string_view certificateSerial) const {
  std::lock_guard lock(recordsMutex_);
  const auto found = lastExchanges_.find(certificateSerial);
  if (found == lastExchanges_.end()) return std::nullopt;
  // The record is copied out under the lock, so the caller holds nothing that points into the map.
  return found->second;
}

std::optional<SlotFetchRecord> ProgramMetrics::LastFetchOfSlot(int slot) const {
  std::lock_guard lock(recordsMutex_);
  const auto found = lastFetches_.find(slot);
  if (found == lastFetches_.end()) return std::nullopt;
  return found->second;
}

std::optional<UpdateCheckRecord> ProgramMetrics::LastUpdateCheck() const {
  std::lock_guard lock(recordsMutex_);
  return lastUpdateCheck_;
}

void ProgramMetrics::Render(std::string& out) const {
  // The order of this array fixes the order of the families in the output.
  const MetricFamily* const families[] = {
      &commands_,  &commandDurations_, &agencyExchanges_,         &agencyExchangeDurations_,
      &fetchRuns_, &fetchAnswers_,     &databaseConnectFailures_, &updateChecks_};
  for (const MetricFamily* family : families) family->Render(out);
}

}  // namespace vardbro
