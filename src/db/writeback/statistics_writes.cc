/*
 * Sets or clears SKICKADTILLFK on the statisticsVisit row found by its row, plan and patient
 * numbers.
 */
#include "db/writeback/statistics_writes.h"

namespace vardbro {

bool SetStatisticsVisitReported(DataModule& dm, const PendingStatisticalVisit& visit,
                                const std::optional<DateTimeValue>& when) {
  SqlQuery& row = dm.sources.statisticsVisit;
  row.Close();
  row.ParamByName("lopnr").SetAsInteger(visit.patfhblopnr);
  row.ParamByName("terapiplannr").SetAsInteger(visit.terapiplannr);
  row.ParamByName("patientnr").SetAsInteger(visit.patientnr);
  row.Open();
  // Zero or several rows close the query and return false, so the write happens only on a single
  // match.
  if (row.RecordCount() != 1) {
    row.Close();
    return false;
  }
  row.Edit();
  if (when) {
    row.FieldByName("SKICKADTILLFK").SetAsDateTime(*when);
  } else {
    row.FieldByName("SKICKADTILLFK").Clear();
  }
  row.Post();
  row.Close();
  return true;
}

}  // namespace vardbro
