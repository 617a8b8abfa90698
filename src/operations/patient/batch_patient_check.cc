/*
 * Runs the batch runs' patient check through the exchange under the batch policy, and for a
 * patient FK does not know, registers them and checks once more. The failure conversion puts FK's
 * error code into the reply text, so code 221 is found by a substring search.
 */
#include "operations/patient/batch_patient_check.h"

#include "operations/patient/patient_registration.h"
#include "util/text.h"

namespace vardbro {

namespace {

constexpr std::string_view kUnknownPatient = "<error-code>221</error-code>";

}  // namespace

const FailurePolicy kBatchPatientCheckPolicy{.handlerName = "CheckOnePatient",
                                             .form = FailurePolicy::Form::BatchPatientCheck};

Reply CheckOnePatient(AgencyExchange& exchange, int fkRelease, const PatientCheckParty& party, int32_t patientnr) {
  return exchange.Run(kBatchPatientCheckPolicy, Reply::None(), [&](Reply&) {
    GetPatientInfoFromFK3(exchange, fkRelease, patientnr, party);
    return Reply::Ok();
  });
}

Reply CheckRegisteringUnknown(AgencyExchange& exchange, int fkRelease, const PatientCheckParty& party,
                              int32_t patientnr) {
  const Reply check = CheckOnePatient(exchange, fkRelease, party, patientnr);
  // Any other reply, success or a different failure, is returned as it stands.
  if (!Contains(check.Text(), kUnknownPatient)) return check;
  const Reply registration = RegisterPatient(exchange, party, patientnr);
  if (registration.Failed()) return registration;
  // A second 221 after the registration is returned, not retried.
  return CheckOnePatient(exchange, fkRelease, party, patientnr);
}

}  // namespace vardbro
