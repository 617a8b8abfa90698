/*
 * Reads the special-dental-care registrations still to be reported, each from its query in
 * dm.sources. For one registration it also reads the visit's head and treatments. Each reader
 * closes its query before setting parameters and opening it, so Open runs the statement again. It
 * then copies the rows into plain values.
 */
#include "db/sources/statistics_sources.h"

#include "db/sources/source_row_reading.h"

namespace vardbro {

using row_reading::Integer32;

std::vector<PendingStatisticalVisit> ReadPendingStatisticalVisits(DataModule& dm) {
  SqlQuery& pending = dm.sources.unsentStbStatistics;
  // Closing first makes Open run the statement afresh rather than keep a result that is already
  // open.
  pending.Close();
  pending.Open();
  std::vector<PendingStatisticalVisit> visits;
  for (pending.First(); !pending.Eof(); pending.Next()) {
    visits.push_back({.lopnr = Integer32(pending, "LOPNR"),
                      .terapiplannr = Integer32(pending, "TERAPIPLANNR"),
                      .patientnr = Integer32(pending, "PATIENTNR"),
                      .patfhblopnr = Integer32(pending, "PATFHBLOPNR"),
                      .cause = pending.FieldByName("KOD").AsString()});
  }
  pending.Close();
  return visits;
}

StatisticalVisitRows ReadStatisticalVisit(DataModule& dm, int32_t lopnr) {
  SqlQuery& rows = dm.sources.registrationTreatments;
  rows.Close();
  rows.ParamByName("lopnr").SetAsInteger(lopnr);
  rows.Open();
  StatisticalVisitRows visit;
  // An empty result gives the default head and no treatments.
  if (rows.IsEmpty()) return visit;
  // Head fields come from the first row only. The loop then starts on that same row, so the first
  // row is also the first treatment.
  rows.First();
  visit.orgnr = rows.FieldByName("ORGNR").AsString();
  visit.levnr1 = rows.FieldByName("LEVNR1").AsString();
  visit.klinikchef = rows.FieldByName("KLINIKCHEF").AsString();
  visit.patient = ReadVisitingPatient(rows);
  visit.kliniknr = Integer32(rows, "KLINIKNR");
  for (; !rows.Eof(); rows.Next()) {
    const QueryField date = rows.FieldByName("DATUM");
    // A NULL DATUM becomes nullopt here rather than the zero date.
    visit.treatments.push_back({.date = date.IsNull() ? std::nullopt : std::optional(date.AsDateTime()),
                                .fkCode = rows.FieldByName("FK_KOD").AsString(),
                                .diagnosis = rows.FieldByName("DIAGNOSKOD").AsString(),
                                .place = ReadToothPlace(rows)});
  }
  rows.Close();
  return visit;
}

}  // namespace vardbro
