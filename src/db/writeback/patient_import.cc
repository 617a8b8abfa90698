/*
 * Inserts or updates a KUNDER row for one imported patient found by personal number, overwriting
 * the listed name and address fields, and adds one to the caller's new or changed counter.
 */
#include "db/writeback/patient_import.h"

#include "db/odbc/database_error.h"

namespace vardbro {

int32_t WriteImportedPatient(const WriteBackServices& writeBack, const PatientListRow& row, int& newCount,
                             int& changeCount) {
  SqlQuery& query = writeBack.queries.patientByPersonalNumber;
  query.Close();
  query.ParamByName("personnr").SetAsString(row.personnr);
  query.Open();
  // An existing row is edited in place, keeping its patientnr.
  const bool known = !query.IsEmpty();
  int32_t patientnr = 0;
  if (known) {
    patientnr = static_cast<int32_t>(query.FieldByName("patientnr").AsInteger());
    query.Edit();
  } else {
    // A number below 1 means none could be drawn; the call throws before any row is started.
    patientnr = writeBack.drawNumber("kunder", "patientnr");
    if (patientnr < 1) {
      throw DatabaseError("HY000", "no patient number could be drawn from FIELDCOUNTERS (kunder, patientnr)");
    }
    query.Insert();
    query.FieldByName("patientnr").SetAsInteger(patientnr);
  }
  // On a known patient each of these fields is overwritten, even when the import gives an empty
  // value.
  query.FieldByName("personnr").SetAsString(row.personnr);
  query.FieldByName("fodelsedag").SetAsString(row.fodelsedag);
  query.FieldByName("kon").SetAsString(row.kon);
  query.FieldByName("kontrollnr").SetAsString(row.kontrollnr);
  query.FieldByName("EFTERNAMN").SetAsString(row.efternamn);
  query.FieldByName("F_RNAMN").SetAsString(row.fornamn);
  query.FieldByName("ADRESS").SetAsString(row.adress);
  query.FieldByName("POSTNR").SetAsString(row.postnr);
  query.FieldByName("ORT").SetAsString(row.ort);
  query.Post();
  query.Close();
  (known ? changeCount : newCount)++;
  return patientnr;
}

}  // namespace vardbro
