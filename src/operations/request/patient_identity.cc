/*
 * Chooses which identity number a request carries from a patient key, and also fills a statistical
 * visit's EU flag and gender.
 */
#include "operations/request/patient_identity.h"

#include "util/clean_id.h"
#include "util/text.h"

namespace vardbro {

PatientIdentity PatientIdentityOf(const PatientKey& key) {
  // A FOREIGN_ID of only blanks counts as missing.
  if (Trim(key.foreignId).empty()) return {CleanId(key.personnr), std::nullopt};
  return {std::nullopt, CleanId(key.foreignId)};
}

void GetSSNAll(const VisitingPatient& patient, tanden::StatisticalVisitRequest3Type& request) {
  SetPatientIdentity(patient.key, request);
  request.euPatient = patient.fromEu;
  // The comparison is exact after trimming, so a lower-case "m" gives K.
  request.gender = Trim(patient.kon) == "M" ? tanden::Gender::X : tanden::Gender::K;
}

}  // namespace vardbro
