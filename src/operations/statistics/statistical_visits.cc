/*
 * Reports pending statistical visits to FK and records on each registration's row that it was
 * reported. SendStatisticalVisits builds one AgencyExchange and, for each connected organisation
 * slot, lets StatisticalVisits read the pending registrations and run Report on each, every one in
 * its own exchange_.Run call. Report reads the visit's rows and builds a
 * StatisticalVisitRequestV3. It marks the row before sending and hands SendMarked a way to clear
 * the mark again. reported_ counts both sent visits and visits marked as having nothing to report.
 */
#include "operations/statistics/statistical_visits.h"

#include <algorithm>
#include <optional>
#include <string>

#include "db/odbc/transaction.h"
#include "db/query/database_time.h"
#include "db/sources/patient_sources.h"
#include "db/sources/statistics_sources.h"
#include "db/writeback/statistics_writes.h"
#include "db/writeback/write_dates.h"
#include "operations/exchange/batch_slots.h"
#include "operations/exchange/send_outcome.h"
#include "operations/request/patient_identity.h"
#include "operations/request/request_header.h"
#include "operations/request/tooth_codes.h"
#include "operations/request/treatment_list.h"
#include "util/text.h"

namespace vardbro {

namespace {

constexpr std::string_view kRunName = "Tjanst_StatisticalVisist_Ver3";
// What SKICKADTILLFK holds for a registration with nothing to report.
constexpr DateTimeValue kNothingToReport{{1899, 12, 30, 0, 0, 0}, 0};

using Registration = PendingStatisticalVisit;

class StatisticalVisits {
 public:
  // dm_ is the exchange's own module, used for every read and write below.
  explicit StatisticalVisits(AgencyExchange& exchange) : exchange_(exchange), dm_(exchange.Module()) {}

  void ReportPending() {
    // The pending list is read afresh on each call, that is once per connected slot.
    for (const Registration& registration : ReadPendingStatisticalVisits(dm_)) {
      exchange_.Run(Reply::None(), [&](Reply&) {
        Report(registration);
        return Reply::Ok();
      });
    }
  }

  int Reported() const { return reported_; }

 private:
  void Report(const Registration& registration) {
    const StatisticalVisitRows visit = ReadStatisticalVisit(dm_, registration.lopnr);
    // A visit without treatment rows is left pending: nothing is marked, sent or counted.
    if (visit.treatments.empty()) return;
    tanden::StatisticalVisitRequestV3 request;
    SetRequestDefaults(request, exchange_.ProgramVersion(), false);
    SetRequestHeader(request, visit.orgnr, visit.levnr1, visit.klinikchef);
    GetSSNAll(visit.patient, request);
    std::string total;
    std::string untreated;
    GetAntalTander(dm_, registration.patientnr, nullptr, total, untreated);
    request.teethCount = tanden::Decimal(total);
    request.untreatedTeethCount = tanden::Decimal(untreated);
    request.cause = tanden::Decimal(registration.cause);
    std::optional<DateTimeValue> latest;
    for (const StatisticalTreatment& treatment : visit.treatments) {
      // Dates are compared by DayNumber, so the time of day is ignored and the first row of an
      // equal day is kept. Rows without a date are skipped, and when no row has one, request.date
      // stays unset.
      if (treatment.date && (!latest || DayNumber(*latest) < DayNumber(*treatment.date))) latest = treatment.date;
      const std::string code(Trim(treatment.fkCode));
      // A row with a blank agency code gives no element but still counts toward the latest date.
      if (code.empty()) continue;
      tanden::Treatment2& element = request.treatment.emplace_back();
      // itemId is the 1-based position among the emitted elements: codes on rows 1 and 3 become
      // items "1" and "2".
      element.itemId = std::to_string(request.treatment.size());
      element.diagnosis = treatment.diagnosis;
      element.treatment = code;
      element.tooth = ToothCode(treatment.place);
      element.position = PositionCode(treatment.place);
    }
    if (latest) request.date = ClaimDateOf(*latest);

    const bool send = !request.treatment.empty();
    // With no coded treatment, the row gets kNothingToReport and is counted, with no journal row
    // and no request.
    if (!send) {
      if (MarkReported(registration, kNothingToReport)) ++reported_;
      return;
    }
    // Marked as reported before it goes: a run that dies or times out after
    // FK's receipt does not let the next run report the visit again.
    const int32_t journal = exchange_.OpenJournal(request, true, visit.kliniknr);
    if (!MarkReported(registration, DatabaseNow(dm_.ModuleClock()))) return;
    // Set by SendMarked; in that case the log records the journal row and request id of a visit
    // whose arrival at FK is unknown.
    bool unsettled = false;
    try {
      SendMarked(
          dm_, kRunName, [&] { exchange_.Port().StatisticalVisitV3(request); },
          [&] { return MarkReported(registration, std::nullopt); }, unsettled);
    } catch (const std::exception&) {
      if (unsettled) {
        dm_.LogError(std::string(kRunName) + ": FK may have the statistical visit of registration " +
                         std::to_string(registration.lopnr) + " (journal row " + std::to_string(journal) +
                         ", request " + request.requestId + "); it stays reported and is not sent again",
                     "GeneralError_");
      }
      // Rethrown so that the surrounding exchange_.Run sees the registration fail.
      throw;
    }
    // The receipt is journaled only when SendMarked returns normally.
    JournalReceipt(dm_, kRunName, "the statistical visit of registration " + std::to_string(registration.lopnr),
                   journal, "", 0, "");
    ++reported_;
  }

  // SKICKADTILLFK of the registration's PATFHB row := `when`, or emptied
  // (nullopt: FK did not get the visit, it is pending again). False, and
  // reported, when the row is not found once.
  bool MarkReported(const Registration& registration, const std::optional<DateTimeValue>& when) {
    // The update runs in its own transaction, which is committed only when the row was found;
    // otherwise it is left uncommitted.
    Transaction write(dm_.sources.statisticsVisit.GetConnection());
    if (!SetStatisticsVisitReported(dm_, registration, when)) {
      dm_.Owner().reporting.LogError("Can not find post with key: LOPNR=" + std::to_string(registration.lopnr) +
                                         ", TERAPIPLAN=" + std::to_string(registration.terapiplannr) +
                                         ", PATIENTNR=" + std::to_string(registration.patientnr),
                                     "StatisticalVisist_", 3);
      return false;
    }
    write.Commit();
    return true;
  }

  AgencyExchange& exchange_;
  DataModule& dm_;
  int reported_ = 0;
};

}  // namespace

void SendStatisticalVisits(const AgencyServices& services) {
  EventReporting& reporting = services.owner.reporting;
  // Any exception ends the whole run with one log line, and the "Överfört" count is then not
  // logged.
  try {
    CommandContext context;
    AgencyExchange exchange(services, context,
                            {.handlerName = std::string(kRunName), .logFile = "GeneralError_", .category = 3});
    StatisticalVisits visits(exchange);
    // The filter accepts every connected slot.
    ForEachConnectedSlot(
        exchange, kRunName, [](const OrganisationSlot&) { return true; },
        [&](const OrganisationSlot&) { visits.ReportPending(); });
    reporting.LogError("Överfört " + std::to_string(visits.Reported()) + " Statistik till FK", "Information_", 3);
  } catch (const std::exception& error) {
    reporting.LogError(std::string("Error in Tjanst_StatisticalVisist_Ver3: ") + error.what(), "GeneralError_", 3);
  }
}

}  // namespace vardbro
