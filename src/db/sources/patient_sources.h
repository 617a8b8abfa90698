#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/data_module.h"
#include "tanden/model/request_types.h"

// The patient's record and teeth counts.
namespace vardbro {

// Opens / closes patient (the patient with its country code).
void OpenPatient(DataModule& dm, int32_t patientNumber);
void ClosePatient(DataModule& dm);

// The patients with a booking of status 1 on `day` in the booking database
// (bookedPatients), each once, in the order the query gives them.
std::vector<int32_t> PatientsBookedOn(DataModule& dm, const DateTimeValue& day);

// Fills the registration request's patient from the open patient row:
// foreign identity number (FOREIGN_ID cleaned, or PERSONNR cleaned when it is
// blank), country (KOD, "SE" when empty), surname, name and birth date
// (FODELSEDAG's date). Throws std::runtime_error naming the patient when the
// query holds no patient or the patient has no birth date.
void FillRegistrationPatient(DataModule& dm, tanden::RegisterPatientRequestType& request);

// The patient's latest teeth count (TOTALANTAL, OBEHANDLADE of the newest
// ANTALTANDER row) as decimal texts, "0" and "0" when there is none. When
// there is none and `reply` is given, the reply says that the count must be
// filled in and the outputs stay empty. Returns the number of counts.
int GetAntalTander(DataModule& dm, int32_t patientNumber, std::string* reply, std::string& toothCount,
                   std::string& untreatedCount);

}  // namespace vardbro
