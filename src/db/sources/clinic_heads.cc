/*
 * Looks up the head of clinic and the organisation number in TRKLINIK joined with VARDGIVARE,
 * either by organisation number or by clinic number, using the module's shared clinic queries. The
 * overload that also returns the FK id and name depends on the four-argument overload leaving
 * clinicHeadOfClinic open on its row.
 */
#include "db/sources/clinic_heads.h"

#include "util/clean_id.h"

namespace vardbro {

namespace {

// Takes the current row's head and organisation number; true when they and
// the row's FK clinic id are all set.
bool TakeHead(SqlQuery& query, std::string& userId, std::string& organisationNumber) {
  userId = CleanId(query.FieldByName("PERSONNR").AsString());
  organisationNumber = CleanId(query.FieldByName("ORGNR").AsString());
  // The outputs are overwritten even when the row is incomplete, which is why a scan that fails
  // leaves the last row's values behind.
  return !userId.empty() && !organisationNumber.empty() && !query.FieldByName("LEVNR1").AsString().empty();
}

SqlQuery& OpenClinic(DataModule& dm, int32_t kliniknr) {
  SqlQuery& query = dm.sources.clinicHeadOfClinic;
  query.Close();
  query.ParamByName("kliniknr").SetAsInteger(kliniknr);
  query.Open();
  return query;
}

}  // namespace

void GetKlinikChef(DataModule& dm, std::string& userId, std::string& organisationNumber, std::string* clinicId) {
  SqlQuery& query = dm.sources.clinicHeads;
  query.Close();
  query.Open();
  // An empty organisation number skips the lookup and goes straight to the scan.
  const bool found = !organisationNumber.empty() && query.Locate("ORGNR", {FieldValue::Text(organisationNumber)});
  if (!found || !TakeHead(query, userId, organisationNumber)) {
    userId.clear();
    organisationNumber.clear();
    // When no row is complete, the loop runs to Eof and the outputs hold whatever the last row
    // had.
    for (query.First(); !query.Eof(); query.Next()) {
      if (TakeHead(query, userId, organisationNumber)) break;
    }
  }
  // At Eof no row was complete, or there were no rows at all, so the FK id comes back empty.
  if (clinicId != nullptr) *clinicId = query.Eof() ? std::string() : query.FieldByName("LEVNR1").AsString();
  query.Close();
}

void GetKlinikChef(DataModule& dm, int32_t kliniknr, std::string& userId, std::string& organisationNumber) {
  SqlQuery& query = OpenClinic(dm, kliniknr);
  // With no matching row (an inactive or unknown clinic), both outputs read as empty texts, as the
  // tests expect.
  userId = CleanId(query.FieldByName("PERSONNR").AsString());
  organisationNumber = CleanId(query.FieldByName("ORGNR").AsString());
}

void GetKlinikChef(DataModule& dm, int32_t kliniknr, std::string& userId, std::string& organisationNumber,
                   std::string& clinicId, std::string& clinicName) {
  GetKlinikChef(dm, kliniknr, userId, organisationNumber);
  SqlQuery& query = dm.sources.clinicHeadOfClinic;
  clinicId = query.FieldByName("LEVNR1").AsString();
  clinicName = query.FieldByName("KLINIK").AsString();
}

std::string GetKlinikChef2(DataModule& dm, std::string_view organisationNumber) {
  SqlQuery& query = dm.sources.clinicHeadsOfOrganisation;
  // Tries the number as given first and then cleaned, stopping at the first that finds a row. If
  // neither finds one, the head is read from the last, empty result.
  for (const std::string& orgnr : {std::string(organisationNumber), CleanId(organisationNumber)}) {
    query.Close();
    query.ParamByName("orgnr").SetAsString(orgnr);
    query.Open();
    if (!query.IsEmpty()) break;
  }
  return CleanId(query.FieldByName("PERSONNR").AsString());
}

}  // namespace vardbro
