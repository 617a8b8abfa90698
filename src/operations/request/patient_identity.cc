#include "operations/request/patient_identity.h"

#include "operations/request/row_fields.h"
#include "util/clean_id.h"
#include "util/text.h"

namespace vardbro {

PatientIdentity PatientIdentityOf(TNVAdoQuery& row) {
  const std::string foreignId = row.FieldByName("FOREIGN_ID").AsString();
  if (Trim(foreignId).empty()) return {CleanId(row.FieldByName("PERSONNR").AsString()), std::nullopt};
  return {std::nullopt, CleanId(foreignId)};
}

void GetSSNAll(TNVAdoQuery& row, tanden::StatisticalVisitRequest3Type& request) {
  SetPatientIdentity(row, request);
  request.eu_patient = row_fields::IsYes(row, "EULAND");
  request.gender = Trim(row.FieldByName("KON").AsString()) == "M" ? tanden::Gender::X : tanden::Gender::K;
}

}  // namespace vardbro
