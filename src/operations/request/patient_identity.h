#pragma once

#include <concepts>
#include <optional>
#include <string>

#include "db/sources/source_rows.h"
#include "tanden/model/request_types.h"

// The patient a request is about, from the PERSONNR and FOREIGN_ID of a
// source row (the patient check, claims, pre-assessments, statistical visits).
namespace vardbro {

// Exactly one of the two is set: the foreign identity number (FOREIGN_ID
// cleaned) when FOREIGN_ID is not blank, otherwise the Swedish personal
// identity number (PERSONNR cleaned).
struct PatientIdentity {
  std::optional<std::string> socialSecurityNumber;
  std::optional<std::string> foreignIdentityNumber;
};
PatientIdentity PatientIdentityOf(const PatientKey& key);

template <class Request>
concept CarriesPatientIdentity = requires(Request& request) {
  request.socialSecurityNumber = std::optional<std::string>();
  request.foreignIdentityNumber = std::optional<std::string>();
};

// Sets social-security-number or foreign-identity-number of the request
// (and clears the other).
template <CarriesPatientIdentity Request>
void SetPatientIdentity(const PatientKey& key, Request& request) {
  PatientIdentity identity = PatientIdentityOf(key);
  request.socialSecurityNumber = std::move(identity.socialSecurityNumber);
  request.foreignIdentityNumber = std::move(identity.foreignIdentityNumber);
}

// The patient identity of a request.
template <CarriesPatientIdentity Request>
requires(!std::derived_from<Request, tanden::StatisticalVisitRequest3Type>) void GetSSNAll(const PatientKey& key,
                                                                                           Request& request) {
  SetPatientIdentity(key, request);
}

// The statistical visit also says whether the patient is from the EU/EEA
// and the patient's gender: "X" for KON 'M' (blanks around it aside),
// otherwise "K".
void GetSSNAll(const VisitingPatient& patient, tanden::StatisticalVisitRequest3Type& request);

}  // namespace vardbro
