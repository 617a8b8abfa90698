#pragma once

#include "command/command_handlers.h"
#include "operations/exchange/agency_services.h"

// The two tests that show whether FK can be reached with the configured
// certificate.
namespace vardbro {

// The round trip's user-id: Skatteverket's published test identity number
// (Tolvan Tolvansson), nobody's.
inline constexpr std::string_view kRoundTripUserId = "191212121212";

// "Roundtrip": a TestRoundTripRequest for the command's organisation and its
// clinic; the reply is the request-id of FK's receipt alone (no "OK:"), and
// FK's TestRoundTripResponse follows later on that clinic's message queue. A
// failure is reported ("Error in Roundtrip: …") and answered "ERROR: " + the
// reason.
Reply Roundtrip(const AgencyServices& services, CommandRequest& request);

// CheckConnection (logged as "check_connection"): a TestConnectivityRequest with the placeholder user,
// under the certificate of the command's organisation (`orgnr`) or, without
// one, the default certificate (\Certifikat DefaultFKCertificate);
// "OK:" when FK accepts it, otherwise "ERROR: " + the kind of failure +
// " error raised, with message: " + message. No database is used. The
// tray window's test button calls it without a command.
Reply CheckConnection(const AgencyServices& services, CommandContext& context);
// "Check_Connection2".
Reply CheckConnection2(const AgencyServices& services, CommandRequest& request);

}  // namespace vardbro
