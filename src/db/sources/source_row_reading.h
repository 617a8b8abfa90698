#pragma once

#include "db/query/nv_ado_query.h"
#include "db/sources/source_rows.h"

// Reading the shared parts of a source row (source_rows.h) from the current
// row of any source query that has them. Fields are looked up without regard
// to case; NULL reads as the practice applications read it (0, empty text,
// the zero date).
namespace vardbro {

// Every column may be missing.
ToothPlace ReadToothPlace(SqlQuery& row);
// PERSONNR and FOREIGN_ID must be selected.
PatientKey ReadPatientKey(SqlQuery& row);
// PERSONNR, FOREIGN_ID and KON must be selected; EULAND may be missing.
VisitingPatient ReadVisitingPatient(SqlQuery& row);
// Every column may be missing.
ClaimUsage ReadClaimUsage(SqlQuery& row);

// The single fields such rows are read by.
namespace row_reading {

// The field's value; NULL when the query does not select it.
FieldValue ValueOrNull(SqlQuery& row, std::string_view name);
// The field's text; empty when it is NULL or not selected.
std::string TextOrEmpty(SqlQuery& row, std::string_view name);
// Whether the field holds the practice tables' "yes" ('T'); false when it is
// NULL or not selected.
bool IsYes(SqlQuery& row, std::string_view name);
// The field's whole number, 0 for NULL; nullopt when not selected.
std::optional<int64_t> OptionalInteger(SqlQuery& row, std::string_view name);
// The field's whole number as a key column holds it, 0 for NULL.
int32_t Integer32(SqlQuery& row, std::string_view name);
// The field's amount; nullopt for NULL.
std::optional<Currency> AmountOrNull(SqlQuery& row, std::string_view name);

}  // namespace row_reading

}  // namespace vardbro
