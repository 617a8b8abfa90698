/*
 * Contains two tests of whether FK can be reached. Roundtrip connects the organisation's database
 * and looks up its clinic. It then sends a TestRoundTripRequest under the fixed test identity and
 * replies with the receipt's request-id as a notice. CheckConnection and CheckConnection2 share
 * one failure policy and TestConnectivity. They differ only in whether the exchange is built from
 * a bare context, which has no parameters, or from a command.
 */
#include "operations/connectivity/connectivity_tests.h"

#include "db/sources/clinic_heads.h"
#include "host/registry/settings.h"
#include "operations/exchange/agency_exchange.h"
#include "operations/request/request_header.h"
#include "util/text.h"

namespace vardbro {

Reply Roundtrip(const AgencyServices& services, CommandRequest& command) {
  AgencyExchange exchange(services, command, {.handlerName = "Roundtrip", .journalFailure = false});
  return exchange.Run(Reply::None(), [&](Reply&) {
    if (Stop stop = exchange.ConnectDatabase()) return *stop;
    // FK queues its answer for a clinic, so the request names the clinic of
    // the command's organisation: the fetch of that clinic then brings it.
    std::string headOfClinic;
    std::string organisationNumber = exchange.Parameters().Value("orgnr");
    std::string clinicId;
    // GetKlinikChef receives the command's orgnr and writes the clinic id, which becomes the
    // request's clinicId.
    GetKlinikChef(exchange.Module(), headOfClinic, organisationNumber, &clinicId);
    tanden::TestRoundTripRequest request;
    SetRequestDefaults(request, exchange.ProgramVersion(), false);
    SetOrganisationAndUser(request, organisationNumber, kRoundTripUserId);
    request.clinicId = tanden::Decimal(clinicId);
    const tanden::ReceiptResponse answer = exchange.Port().TestRoundTrip(request);
    // Only the request-id is answered, since FK's actual round-trip response arrives later on the
    // clinic's message queue.
    return Reply::Notice(answer.requestId);
  });
}

namespace {

// Journaling is off because no database is connected for these tests, so there is no journal to
// write to.
const FailurePolicy kConnectivityPolicy{
    .handlerName = "check_connection", .form = FailurePolicy::Form::ConnectivityTest, .journalFailure = false};

Reply TestConnectivity(AgencyExchange& exchange) {
  return exchange.Run(Reply::None(), [&](Reply&) {
    // The certificate of the organisation the command names, or else the
    // installation's default certificate.
    const std::string orgnr = exchange.Parameters().Value("orgnr");
    // A blank orgnr, or one with no slot certificate, falls back to the registry's default
    // certificate; a context-only exchange has an empty parameter list and therefore always uses
    // the default.
    if (Trim(orgnr).empty() || !exchange.UseCertificateOf(orgnr)) {
      exchange.UseCertificate(ReadSetting("\\Certifikat", "DefaultFKCertificate"));
    }
    tanden::TestConnectivityRequest request;
    SetRequestDefaults(request, exchange.ProgramVersion(), true);
    exchange.Port().TestConnectivity(request);
    return Reply::Ok();
  });
}

}  // namespace

Reply CheckConnection(const AgencyServices& services, CommandContext& context) {
  AgencyExchange exchange(services, context, kConnectivityPolicy);
  return TestConnectivity(exchange);
}

Reply CheckConnection2(const AgencyServices& services, CommandRequest& request) {
  AgencyExchange exchange(services, request, kConnectivityPolicy);
  return TestConnectivity(exchange);
}

}  // namespace vardbro
