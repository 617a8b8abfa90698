#pragma once

#include "operations/exchange/agency_services.h"

namespace vardbro {

// CheckPatientsDaily (logged as "Service_CheckPatient"), the scheduler's daily work at CheckPatientTime: for
// every organisation slot, the patients booked for today in its database
// are checked with FK (a patient FK does not know is registered and checked
// again). FK allows these look-ups only for patients being treated, so
// nobody else is asked about; a patient is checked once per run even when
// several slots share a database. A slot whose database cannot be reached
// or that has no head of clinic is reported and passed over. The summary
// "CheckPatient finished, N records updated" counts the patients checked.
void CheckPatientsDaily(const AgencyServices& services);

}  // namespace vardbro
