#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/clock.h"
#include "util/metrics/metric_families.h"

// What the program counts of its own work, for the metrics page and the
// status page: one per process, owned by the program's reporting
// (EventReporting::Metrics) and fed by the layers that do the work. Every
// member may be called from any thread; recording never fails and never
// blocks for long, so it is safe on any path, also in error handling.
//
// Label values come from fixed sets: command names of the dispatch table,
// TANDEN operation names, the outcome words below, answer kinds, fetch modes
// and organisation slots. Nothing a client or FK chooses freely (request ids,
// identity numbers, error texts) becomes a label.
namespace vardbro {

using Seconds = std::chrono::duration<double>;

// Outcome words, the values of the "outcome" labels.
namespace outcome {
inline constexpr std::string_view kOk = "ok";
inline constexpr std::string_view kError = "error";
// FK exchanges: a SOAP fault is an answer of FK's, a timeout is none, a
// request not delivered never reached FK, a certificate that cannot go with
// the request stops it before it is sent.
inline constexpr std::string_view kFault = "fault";
inline constexpr std::string_view kTimeout = "timeout";
inline constexpr std::string_view kNotDelivered = "not_delivered";
inline constexpr std::string_view kCertificate = "certificate_error";
// Answers: written back, or kept pending for the next run.
inline constexpr std::string_view kApplied = "applied";
inline constexpr std::string_view kNotApplied = "not_applied";
// Update checks: nothing newer, a new program in place, an offer not
// fetched (no signing key, a package-managed installation), an offer refused.
inline constexpr std::string_view kCurrent = "current";
inline constexpr std::string_view kInstalled = "installed";
inline constexpr std::string_view kStoodDown = "stood_down";
inline constexpr std::string_view kRefused = "refused";
}  // namespace outcome

// The last exchange with FK made with one client certificate.
struct AgencyExchangeRecord {
  TimePoint at;
  std::string operation;  // "FK_TV_GetMessage"
  std::string outcome;    // an outcome word
  std::string detail;     // why, when not ok; cut to kDetailLength
};

// The last scheduled fetch run over one organisation slot.
struct SlotFetchRecord {
  TimePoint ended;
  std::string mode;                                  // "quick" or "full"
  std::vector<std::pair<std::string, int>> answers;  // answer kind and how many, as the run counted them
  int errors = 0;                                    // rows that ended in an error
  std::string lastError;                             // cut to kDetailLength
};

// The last check for a new program.
struct UpdateCheckRecord {
  TimePoint at;
  std::string outcome;  // an outcome word
  std::string detail;   // what the check found, cut to kDetailLength
};

class ProgramMetrics {
 public:
  static constexpr size_t kDetailLength = 300;
  static constexpr size_t kMaxCertificatesRemembered = 64;

  explicit ProgramMetrics(Clock& clock);
  ProgramMetrics(const ProgramMetrics&) = delete;
  ProgramMetrics& operator=(const ProgramMetrics&) = delete;

  // A command answered: its name in the dispatch table (or "unknown"), "ok"
  // or "error" by its reply, and how long it took.
  void CommandServed(std::string_view command, std::string_view outcome, Seconds took);
  // One SOAP exchange with FK, remembered as the last one of its certificate.
  void AgencyExchanged(std::string_view certificateSerial, std::string_view operation, std::string_view outcome,
                       std::string_view detail, Seconds took);
  // A fetch run ended ("quick", "full", "command"), "ok" or "error".
  void FetchRunEnded(std::string_view mode, std::string_view outcome);
  // One answer part a fetch run applied or left pending, by its kind.
  void AnswerProcessed(std::string_view kind, std::string_view outcome);
  // What a scheduled run did with one organisation slot.
  void SlotFetched(int slot, SlotFetchRecord record);
  // A connection to a practice database could not be opened.
  void DatabaseConnectFailed();
  // A check for a new program ended.
  void UpdateChecked(std::string_view outcome, std::string_view detail);

  TimePoint Started() const { return started_; }
  Seconds Uptime() const;
  std::optional<AgencyExchangeRecord> LastExchangeWith(std::string_view certificateSerial) const;
  std::optional<SlotFetchRecord> LastFetchOfSlot(int slot) const;
  std::optional<UpdateCheckRecord> LastUpdateCheck() const;

  // The program's own families in the text exposition format.
  void Render(std::string& out) const;

  const CounterFamily& Commands() const { return commands_; }
  const HistogramFamily& CommandDurations() const { return commandDurations_; }
  const CounterFamily& AgencyExchanges() const { return agencyExchanges_; }
  const HistogramFamily& AgencyExchangeDurations() const { return agencyExchangeDurations_; }
  const CounterFamily& FetchRuns() const { return fetchRuns_; }
  const CounterFamily& FetchAnswers() const { return fetchAnswers_; }
  const CounterFamily& DatabaseConnectFailures() const { return databaseConnectFailures_; }
  const CounterFamily& UpdateChecks() const { return updateChecks_; }

 private:
  Clock& clock_;
  const TimePoint started_;
  const std::chrono::steady_clock::time_point startedSteady_;

  CounterFamily commands_;
  HistogramFamily commandDurations_;
  CounterFamily agencyExchanges_;
  HistogramFamily agencyExchangeDurations_;
  CounterFamily fetchRuns_;
  CounterFamily fetchAnswers_;
  CounterFamily databaseConnectFailures_;
  CounterFamily updateChecks_;

  mutable std::mutex recordsMutex_;
  std::map<std::string, AgencyExchangeRecord, std::less<>> lastExchanges_;
  std::map<int, SlotFetchRecord> lastFetches_;
  std::optional<UpdateCheckRecord> lastUpdateCheck_;
};

}  // namespace vardbro
