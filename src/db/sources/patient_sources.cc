/*
 * Opens the shared patient query for one patient and turns its row into the registration request's
 * patient. It also lists the patients booked on a day and reads a patient's latest teeth count.
 * FillRegistrationPatient reads whatever row OpenPatient left open, so OpenPatient must come first
 * and ClosePatient after.
 */
#include "db/sources/patient_sources.h"

#include <algorithm>
#include <stdexcept>

#include "util/clean_id.h"
#include "util/text.h"

namespace vardbro {

namespace {

// Names the patient in error messages from the query's PATIENTNR parameter, giving "(none)" when
// the parameter is missing or NULL.
std::string PatientOf(SqlQuery& query) {
  const QueryParameter* patient = query.FindParam("PATIENTNR");
  return patient == nullptr || patient->Value().IsNull() ? std::string("(none)") : patient->Value().AsString();
}

}  // namespace

void OpenPatient(DataModule& dm, int32_t patientNumber) {
  SqlQuery& query = dm.sources.patient;
  query.Close();
  query.ParamByName("PATIENTNR").SetAsInteger(patientNumber);
  query.Open();
}

void ClosePatient(DataModule& dm) { dm.sources.patient.Close(); }

std::vector<int32_t> PatientsBookedOn(DataModule& dm, const DateTimeValue& day) {
  SqlQuery& query = dm.sources.bookedPatients;
  query.Close();
  query.ParamByName("datum").SetAsDateTime(day);
  query.Open();
  std::vector<int32_t> patients;
  for (; !query.Eof(); query.Next()) {
    const auto patientnr = static_cast<int32_t>(query.FieldByName("PATIENTNR").AsInteger());
    // A patient booked several times that day is kept once, at its first position. The search is
    // linear in the list built so far.
    if (std::find(patients.begin(), patients.end(), patientnr) == patients.end()) patients.push_back(patientnr);
  }
  query.Close();
  return patients;
}

void FillRegistrationPatient(DataModule& dm, tanden::RegisterPatientRequestType& request) {
  SqlQuery& query = dm.sources.patient;
  // A closed query (after ClosePatient) and an empty result both mean there is no patient.
  if (!query.Active() || query.Eof()) {
    throw std::runtime_error("Kunder_FillRegPatReq: patient " + PatientOf(query) + " not found in KUNDER");
  }
  const std::string foreignId = query.FieldByName("FOREIGN_ID").AsString();
  // A FOREIGN_ID made only of spaces counts as blank and falls back to PERSONNR. Otherwise the
  // untrimmed FOREIGN_ID is what gets cleaned.
  request.foreignIdentityNumber =
      CleanId(Trim(foreignId).empty() ? query.FieldByName("PERSONNR").AsString() : foreignId);
  const std::string country = query.FieldByName("KOD").AsString();
  request.country = country.empty() ? "SE" : country;
  request.surname = query.FieldByName("EFTERNAMN").AsString();
  request.name = query.FieldByName("F_RNAMN").AsString();
  const QueryField birthDay = query.FieldByName("FODELSEDAG");
  if (birthDay.IsNull()) {
    throw std::runtime_error("Kunder_FillRegPatReq: patient " + PatientOf(query) + " has no birth date (FODELSEDAG)");
  }
  // Only the date part of the birth date-time goes into the request.
  const LocalDateTime born = birthDay.AsDateTime().local;
  request.birthDate = tanden::Date{born.year, born.month, born.day};
}

int GetAntalTander(DataModule& dm, int32_t patientNumber, std::string* reply, std::string& toothCount,
                   std::string& untreatedCount) {
  SqlQuery& query = dm.sources.toothCounts;
  query.Close();
  query.ParamByName("PATIENTNR").SetAsInteger(patientNumber);
  query.Open();
  // Last moves to the final row, which is the newest count because the statement orders by
  // PATIENTNR, DATUM.
  query.Last();
  const int count = query.RecordCount();
  // Without a reply, the outputs are filled even when there are no rows. With a reply, an empty
  // result writes the error text instead.
  if (count > 0 || reply == nullptr) {
    // An empty result reads as 0 and 0.
    toothCount = std::to_string(query.FieldByName("TOTALANTAL").AsInteger());
    untreatedCount = std::to_string(query.FieldByName("OBEHANDLADE").AsInteger());
  } else {
    *reply =
        "ERROR: Då checkar används måste information om antal obehandlade tänder skickas till FK.\r"
        "Kontrollera att detta är ifyllt på Status-fliken i Tolva/Runa!";
    toothCount.clear();
    untreatedCount.clear();
  }
  query.Close();
  // Returns the number of count rows, for example 2 for demo patient 1001 and 0 for 1003.
  return count;
}

}  // namespace vardbro
