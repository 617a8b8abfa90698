#pragma once

#include <cstdint>

#include "command/command_handlers.h"
#include "command/reply.h"
#include "operations/exchange/agency_exchange.h"
#include "operations/exchange/agency_services.h"
#include "operations/patient/patient_check.h"

// Registering a patient FK does not know (a foreign identity number, or a
// personal number FK has not seen): "Register_Patient", and the step the
// patient check takes when FK answers that it cannot find the patient.
namespace vardbro {

// RegisterPatient: registers the patient of KUNDER for the party (journal
// row before the send). The reply is a notice with FK's organization-number
// + "," + request-id; a failure is converted on the exchange and answered
// "ERROR: Det gick inte att registrera patienten!" + CR + CR + the reason.
Reply RegisterPatient(AgencyExchange& exchange, const PatientCheckParty& party, int32_t patientnr);

// "Register_Patient": orgnr, dbconnection, patientnr.
Reply RegisterPatientCommand(const AgencyServices& services, CommandRequest& request);

}  // namespace vardbro
