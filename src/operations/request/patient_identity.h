#pragma once

#include <concepts>
#include <optional>
#include <string>

#include "db/query/nv_ado_query.h"
#include "tanden/model/request_types.h"

// The patient a request is about, from a source row with PERSONNR and
// FOREIGN_ID (the patient check, claims, pre-assessments, statistical visits).
namespace vardbro {

// Exactly one of the two is set: the foreign identity number (FOREIGN_ID
// cleaned) when FOREIGN_ID is not blank, otherwise the Swedish personal
// identity number (PERSONNR cleaned).
struct PatientIdentity {
  std::optional<std::string> socialSecurityNumber;
  std::optional<std::string> foreignIdentityNumber;
};
PatientIdentity PatientIdentityOf(TNVAdoQuery& row);

template <class Request>
concept CarriesPatientIdentity = requires(Request& request) {
  request.social_security_number = std::optional<std::string>();
  request.foreign_identity_number = std::optional<std::string>();
};

// Sets social-security-number or foreign-identity-number of the request
// (and clears the other).
template <CarriesPatientIdentity Request>
void SetPatientIdentity(TNVAdoQuery& row, Request& request) {
  PatientIdentity identity = PatientIdentityOf(row);
  request.social_security_number = std::move(identity.socialSecurityNumber);
  request.foreign_identity_number = std::move(identity.foreignIdentityNumber);
}

// The patient identity of a request.
template <CarriesPatientIdentity Request>
  requires(!std::derived_from<Request, tanden::StatisticalVisitRequest3Type>)
void GetSSNAll(TNVAdoQuery& row, Request& request) {
  SetPatientIdentity(row, request);
}

// The statistical visit also says whether the patient is from the EU/EEA
// (EULAND 'T') and the patient's gender: "X" for KON 'M', otherwise "K".
void GetSSNAll(TNVAdoQuery& row, tanden::StatisticalVisitRequest3Type& request);

}  // namespace vardbro
