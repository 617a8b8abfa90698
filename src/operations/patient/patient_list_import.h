#pragma once

#include <string>

#include "command/command_handlers.h"
#include "operations/exchange/agency_services.h"

namespace vardbro {

// ImportPatientLists (logged as "Read_Vemla"): today's patient list (PatientListFileName) in `directory` for
// every organisation slot with CheckVemla = 1. Each line's patient is added
// to or updated in KUNDER (committed on its own), then checked with FK (a
// patient FK does not know is registered and checked again). A line that
// cannot be read or stored is reported with its number and the import goes
// on. The file is read as UTF-8 when it is valid UTF-8, otherwise as
// Windows-1252. After each organisation: "External CheckPatient finished: A
// patients added, U patients updated, C CheckPatient", the counts running
// over the whole run.
void ImportPatientLists(const AgencyServices& services, const std::string& directory);

// "Read_Vemla": the import above with the registry's \Paths Vemla_Path. No
// reply line; a directory that is not set or does not exist is refused.
Reply ReadVemlaCommand(const AgencyServices& services, CommandRequest& request);

}  // namespace vardbro
