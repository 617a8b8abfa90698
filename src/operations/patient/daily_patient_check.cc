/*
 * Checks today's booked patients across every connected organisation slot. One exchange serves the
 * whole run, with certificate expiry checking off, and one set records the (database, patient)
 * pairs already checked. Each patient goes through CheckRegisteringUnknown, whose reply is not
 * read here, and anything that escapes the run is logged as a Service_CheckPatient error.
 */
#include "operations/patient/daily_patient_check.h"

#include <set>
#include <string>
#include <utility>

#include "db/query/database_time.h"
#include "db/sources/clinic_heads.h"
#include "db/sources/patient_sources.h"
#include "operations/exchange/batch_slots.h"
#include "operations/patient/batch_patient_check.h"
#include "util/text.h"

namespace vardbro {

void CheckPatientsDaily(const AgencyServices& services) {
  EventReporting& reporting = services.owner.reporting;
  try {
    const int release = services.fkRelease();
    CommandContext context;
    AgencyExchange exchange(services, context, kBatchPatientCheckPolicy);
    DataModule& dm = exchange.Module();
    exchange.SetChecksCertificateExpiry(false);
    std::set<std::pair<std::string, int32_t>> checked;  // database, patient
    // The filter keeps every slot.
    ForEachConnectedSlot(
        exchange, "CheckPatient error", [](const OrganisationSlot&) { return true; },
        [&](const OrganisationSlot& slot) {
          const PatientCheckParty party{slot.orgnr, GetKlinikChef2(dm, slot.orgnr)};
          if (Trim(party.headOfClinic).empty()) {
            reporting.LogError("CheckPatient error: no klinikchef found for " + slot.orgnr, "Error_", 2);
            return;
          }
          // The connection string serves as the database's identity, so slots on the same database
          // share keys in `checked`.
          const std::string database = dm.database2.ConnectionString();
          for (const int32_t patientnr : PatientsBookedOn(dm, DatabaseToday(dm.ModuleClock()))) {
            // emplace answers false for a pair already present: patient 17, booked in a database
            // two slots share, is checked under the first slot only.
            if (!checked.emplace(database, patientnr).second) continue;
            CheckRegisteringUnknown(exchange, release, party, patientnr);
          }
        });
    // The count is the set's size: every patient attempted, whether their check succeeded or not.
    reporting.LogError("CheckPatient finished, " + std::to_string(checked.size()) + " records updated", "Information_",
                       2);
  } catch (const std::exception& error) {
    reporting.LogError(std::string("Error in Service_CheckPatient: ") + error.what(), "GeneralError_", 0);
  }
}

}  // namespace vardbro
