#pragma once

#include "command/command_handlers.h"
#include "operations/exchange/agency_services.h"

namespace vardbro {

// "Check_Patient": orgnr, dbconnection, patientnr. Asks FK about the patient
// and replaces the stored FK data; answers "OK:", or the certificate
// reminder when the exchange raised it. (The dispatcher registers a patient
// FK cannot find and checks again.)
Reply CheckPatientCommand(const AgencyServices& services, CommandRequest& request);

}  // namespace vardbro
