#pragma once

#include <cstdint>

#include "command/reply.h"
#include "operations/exchange/agency_exchange.h"
#include "operations/patient/patient_check.h"

// The patient check as the batch runs make it (the daily check of the
// booked patients, the patient-list import), on an exchange they connected
// to the organisation's database. Each patient's check runs in its own
// transactions, so one patient's failure does not undo another's.
namespace vardbro {

// How a batch check's failure is converted; the batch runs make their
// exchange under it.
extern const FailurePolicy kBatchPatientCheckPolicy;

// CheckOnePatient: "OK:", or a failure whose text carries FK's error code
// ("<error-code>221</error-code>,") or the reason; the failure is reported
// and journaled.
Reply CheckOnePatient(AgencyExchange& exchange, int fkRelease, const PatientCheckParty& party, int32_t patientnr);

// Checks the patient; a patient FK does not know (error code 221) is
// registered and, when that succeeded, checked again. The last step's reply.
Reply CheckRegisteringUnknown(AgencyExchange& exchange, int fkRelease, const PatientCheckParty& party,
                              int32_t patientnr);

}  // namespace vardbro
