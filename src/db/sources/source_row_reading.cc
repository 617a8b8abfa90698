/*
 * Reads single fields from the current row of a query by name, then builds the shared row pieces
 * from them: tooth place, patient key, visiting patient and claim usage. Lookups through FindField
 * allow a column the query does not select, and fall back to NULL, empty text, false or nullopt.
 * Lookups through FieldByName need the column to be selected. None of these readers moves the
 * cursor, so the caller must position the row first.
 */
#include "db/sources/source_row_reading.h"

#include "util/text.h"

namespace vardbro {

namespace row_reading {

// FindField gives the column's index only when the query selects it. Otherwise the default
// FieldValue stands for NULL, so a missing column and a NULL column read the same here.
FieldValue ValueOrNull(SqlQuery& row, std::string_view name) {
  if (const std::optional<size_t> index = row.FindField(name)) return QueryField(row, *index).Value();
  return FieldValue();
}

std::string TextOrEmpty(SqlQuery& row, std::string_view name) { return ValueOrNull(row, name).AsString(); }

// Blanks around the value are trimmed, so ' T ' counts as yes. The comparison is exact, so
// anything else is false, including a lowercase t.
bool IsYes(SqlQuery& row, std::string_view name) { return Trim(TextOrEmpty(row, name)) == "T"; }

// Unlike TextOrEmpty, missing and NULL differ here: a selected NULL reads 0, as the test's LOPNR
// shows, while a missing column gives nullopt.
std::optional<int64_t> OptionalInteger(SqlQuery& row, std::string_view name) {
  if (const std::optional<size_t> index = row.FindField(name)) return QueryField(row, *index).AsInteger();
  return std::nullopt;
}

// FieldByName needs the column to be selected, and the 64-bit value is cast down to 32 bits.
int32_t Integer32(SqlQuery& row, std::string_view name) {
  return static_cast<int32_t>(row.FieldByName(name).AsInteger());
}

// The column must be selected. NULL is kept apart from a zero amount.
std::optional<Currency> AmountOrNull(SqlQuery& row, std::string_view name) {
  const QueryField field = row.FieldByName(name);
  return field.IsNull() ? std::nullopt : std::optional(field.AsCurrency());
}

}  // namespace row_reading

using namespace row_reading;

ToothPlace ReadToothPlace(SqlQuery& row) {
  ToothPlace place{.toothName = TextOrEmpty(row, "tandnamn"),
                   .toothPosition = TextOrEmpty(row, "tandpos"),
                   .treatmentTooth = TextOrEmpty(row, "tpttandnr"),
                   .treatmentPosition = TextOrEmpty(row, "tpttandpos"),
                   .jaw = std::nullopt};
  // jaw stays nullopt only when KAKNR is not selected. A selected NULL still sets it, to a null
  // FieldValue, so callers can tell the two cases apart.
  if (row.FindField("KAKNR")) place.jaw = ValueOrNull(row, "KAKNR");
  return place;
}

PatientKey ReadPatientKey(SqlQuery& row) {
  return {.personnr = row.FieldByName("PERSONNR").AsString(), .foreignId = row.FieldByName("FOREIGN_ID").AsString()};
}

VisitingPatient ReadVisitingPatient(SqlQuery& row) {
  return {.key = ReadPatientKey(row), .fromEu = IsYes(row, "EULAND"), .kon = row.FieldByName("KON").AsString()};
}

ClaimUsage ReadClaimUsage(SqlQuery& row) {
  ClaimUsage usage;
  usage.highCostReset = IsYes(row, "HIGHCOSTRESET");
  usage.disregardSubscription = IsYes(row, "IGNORE_ABOMANG");
  // stbAmount is set only when the column exists. A selected NULL becomes the zero amount through
  // AsCurrency, which the test with a NULL USED_STB_AMOUNT expects.
  if (row.FindField("USED_STB_AMOUNT")) usage.stbAmount = row.FieldByName("USED_STB_AMOUNT").AsCurrency();
  usage.stbCode = Trim(TextOrEmpty(row, "STBKOD"));
  usage.treatmentStbCode = Trim(TextOrEmpty(row, "BEHSTBKOD"));
  usage.chequesUsed = ValueOrNull(row, "CHECKUSAGE");
  usage.patient = OptionalInteger(row, "PATIENTNR");
  usage.registration = OptionalInteger(row, "LOPNR");
  return usage;
}

}  // namespace vardbro
