/*
 * Handles the Check_Patient command inside exchange.Run. It connects, reads the patient number,
 * reads the party (organisation, head of clinic, chosen certificate), and then runs the patient
 * check. A stop from any step ends the run with that reply, and failures are converted under the
 * PatientCheck form.
 */
#include "operations/patient/check_patient_command.h"

#include "operations/exchange/agency_exchange.h"
#include "operations/exchange/certificate_warning.h"
#include "operations/patient/patient_check.h"

namespace vardbro {

Reply CheckPatientCommand(const AgencyServices& services, CommandRequest& command) {
  const int release = services.fkRelease();
  AgencyExchange exchange(
      services, command,
      {.handlerName = "Check_Patient", .form = FailurePolicy::Form::PatientCheck, .appendCertificateWarning = true});
  return exchange.Run(Reply::None(), [&](Reply&) {
    if (Stop stop = exchange.Connect()) return *stop;
    int32_t patientnr = 0;
    if (Stop stop = CommandPatientNumber(exchange, patientnr)) return *stop;
    PatientCheckParty party;
    if (Stop stop = CommandParty(exchange, party)) return *stop;
    GetPatientInfoFromFK3(exchange, release, patientnr, party);
    // A certificate expiry finding turns a successful check into a notice instead of "OK:".
    if (const auto warning = CertificateWarning(exchange.ExpiryFinding())) return Reply::Notice(*warning);
    return Reply::Ok();
  });
}

}  // namespace vardbro
