#include "operations/patient/daily_patient_check.h"

#include <set>
#include <string>
#include <utility>

#include "db/connect/organisation_slots.h"
#include "db/query/database_time.h"
#include "db/sources/clinic_heads.h"
#include "db/sources/patient_sources.h"
#include "operations/patient/batch_patient_check.h"
#include "util/text.h"

namespace vardbro {

void Service_CheckPatient(const AgencyServices& services) {
  EventReporting& reporting = services.owner.reporting;
  try {
    const int release = services.fkRelease();
    CommandContext context;
    AgencyExchange exchange(services, context, kBatchPatientCheckPolicy);
    TDM2& dm = exchange.dm();
    dm.checkcerticiateisalmostatend = false;
    std::set<std::pair<std::string, int32_t>> checked;  // database, patient
    for (int number = 1; number <= kBatchOrganisationSlots; ++number) {
      const OrganisationSlot slot = ReadOrganisationSlot(number, services.owner.dataLinkDirectory);
      if (Trim(slot.orgnr).empty()) continue;
      std::string written;
      if (!ConnectOrganisationSlot(dm, slot, &written)) {
        reporting.Log_Error("CheckPatient error: no connection to the database of " + slot.orgnr + ": " + written,
                            "Error_", 2);
        continue;
      }
      const PatientCheckParty party{slot.orgnr, GetKlinikChef2(dm, slot.orgnr)};
      if (Trim(party.headOfClinic).empty()) {
        reporting.Log_Error("CheckPatient error: no klinikchef found for " + slot.orgnr, "Error_", 2);
        continue;
      }
      const std::string database = dm.Database2.ConnectionString();
      for (const int32_t patientnr : PatientsBookedOn(dm, DatabaseToday(dm.clock()))) {
        if (!checked.emplace(database, patientnr).second) continue;
        CheckRegisteringUnknown(exchange, release, party, patientnr);
      }
    }
    reporting.Log_Error("CheckPatient finished, " + std::to_string(checked.size()) + " records updated",
                        "Information_", 2);
  } catch (const std::exception& error) {
    reporting.Log_Error(std::string("Error in Service_CheckPatient: ") + error.what(), "GeneralError_", 0);
  }
}

}  // namespace vardbro
