/*
 * Gives a clinic's price period on a date from the shared pricePeriods query. The query is
 * reopened only when it is closed or was opened for another clinic or date; otherwise the row
 * already open is reused even if the data has changed since.
 */
#include "db/sources/price_periods.h"

#include <array>
#include <string_view>

namespace vardbro {

namespace {

// The same date fills all four parameters, and OpenFor compares each of them against the requested
// date.
constexpr std::array<std::string_view, 4> kDateParameters{"datum1", "datum2", "datum3", "datum4"};

bool OpenFor(SqlQuery& query, int32_t kliniknr, const DateTimeValue& date) {
  if (!query.Active() || query.ParamByName("kliniknr").Value() != FieldValue::Integer(kliniknr)) return false;
  for (std::string_view name : kDateParameters) {
    if (query.ParamByName(name).Value() != FieldValue::DateTime(date)) return false;
  }
  return true;
}

}  // namespace

int32_t PrisperiodForDate(DataModule& dm, int32_t kliniknr, const DateTimeValue& date) {
  SqlQuery& query = dm.sources.pricePeriods;
  if (!OpenFor(query, kliniknr, date)) {
    query.Close();
    for (std::string_view name : kDateParameters) query.ParamByName(name).SetAsDateTime(date);
    query.ParamByName("kliniknr").SetAsInteger(kliniknr);
    query.Open();
  }
  return static_cast<int32_t>(query.FieldByName("PRISPERIODNR").AsInteger());
}

}  // namespace vardbro
