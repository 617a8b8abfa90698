/*
 * Sends FK's register-patient request for a patient of the database. RegisterPatient is the step
 * for a caller that already has an open exchange. RegisterPatientCommand is the "Register_Patient"
 * command: it connects, reads the party and the patient number from the request, and then hands
 * over to RegisterPatient.
 */
#include "operations/patient/patient_registration.h"

#include "db/sources/patient_sources.h"
#include "operations/request/request_header.h"

namespace vardbro {

namespace {

const FailurePolicy kRegistrationPolicy{.handlerName = "RegisterPatient",
                                        .failureSentence = "Det gick inte att registrera patienten!",
                                        .form = FailurePolicy::Form::Registration};

}  // namespace

Reply RegisterPatient(AgencyExchange& exchange, const PatientCheckParty& party, int32_t patientnr) {
  return exchange.Run(kRegistrationPolicy, Reply::None(), [&](Reply&) {
    DataModule& dm = exchange.Module();
    tanden::RegisterPatientRequest request;
    SetRequestDefaults(request, exchange.ProgramVersion(), false);
    SetOrganisationAndUser(request, party.organisationNumber, party.headOfClinic);
    exchange.Track(request);
    // The patient is opened before the fill and closed after it, because FillRegistrationPatient
    // reads the opened patient into the request.
    OpenPatient(dm, patientnr);
    FillRegistrationPatient(dm, request);
    ClosePatient(dm);
    // The journal row is written before the send.
    exchange.OpenJournal(request, false, 0);
    const tanden::RegisterPatientResponse answer = exchange.Port().RegisterPatient(request);
    // Without an organisation number from FK the notice begins with the comma.
    const std::string organisation = answer.organizationNumber ? answer.organizationNumber->Text() : "";
    return Reply::Notice(organisation + "," + answer.requestId);
  });
}

Reply RegisterPatientCommand(const AgencyServices& services, CommandRequest& command) {
  AgencyExchange exchange(services, command, kRegistrationPolicy);
  return exchange.Run(Reply::None(), [&](Reply&) {
    // Each step's Stop ends the command with its reply before any later step runs.
    if (Stop stop = exchange.Connect()) return *stop;
    PatientCheckParty party;
    if (Stop stop = CommandParty(exchange, party)) return *stop;
    int32_t patientnr = 0;
    if (Stop stop = CommandPatientNumber(exchange, patientnr)) return *stop;
    return RegisterPatient(exchange, party, patientnr);
  });
}

}  // namespace vardbro
