/*
 * Turns the command-line arguments into FksimOptions and supplies the --help text. Every option
 * except --help and -h takes the next argument as its value, and a repeated option keeps its last
 * value. After the loop, certificate, key and client CA are required unless help or a test PKI
 * directory was asked for.
 */
#include "fksim/fksim_options.h"

#include <stdexcept>

#include "util/text.h"

namespace vardbro::fksim {
namespace {

int PortOf(const std::string& option, const std::string& text) {
  const std::optional<int32_t> port = ParseInteger(text);
  // Port 0 passes the check and, per the help text, means any free port. Anything outside 0 to
  // 65535, or not a whole number, is refused with the option's name.
  if (!port || *port < 0 || *port > 65535) {
    throw std::invalid_argument(option + " needs a port number from 0 to 65535, not \"" + text + "\"");
  }
  return *port;
}

}  // namespace

FksimOptions ParseFksimOptions(const std::vector<std::string>& arguments) {
  FksimOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    // Help takes no value and parsing goes on. An unknown option or a bad port later on the line
    // still throws even when --help was given.
    if (option == "--help" || option == "-h") {
      options.help = true;
      continue;
    }
    // An option that is the last argument is reported as needing a value, even if it is an unknown
    // option such as a trailing "--bogus".
    if (i + 1 == arguments.size()) throw std::invalid_argument(option + " needs a value (see --help)");
    // The next argument is taken as the value even when it looks like an option, so "--cert --key"
    // sets the certificate path to "--key".
    const std::string& value = arguments[++i];
    if (option == "--listen") {
      options.server.listenAddress = value;
    } else if (option == "--port") {
      options.server.port = PortOf(option, value);
    } else if (option == "--cert") {
      options.server.certificate = value;
    } else if (option == "--key") {
      options.server.privateKey = value;
    } else if (option == "--client-ca") {
      options.server.clientCa = value;
    } else if (option == "--control-port") {
      options.server.controlPort = PortOf(option, value);
    } else if (option == "--schema-host") {
      options.hosts.schemaHost = value;
    } else if (option == "--action-host") {
      options.hosts.actionHost = value;
    } else if (option == "--make-test-pki") {
      options.testPkiDirectory = value;
    } else if (option == "--pki-password") {
      options.pkiPassword = value;
    } else {
      throw std::invalid_argument("unknown option " + option + " (see --help)");
    }
  }
  // With help or --make-test-pki the server paths are not needed, so the required checks are
  // skipped.
  if (options.help || options.testPkiDirectory) return options;
  // The paths are checked in the order certificate, key, client CA, and only the first empty one
  // is reported.
  for (const auto& [name, path] :
       {std::pair{"--cert", options.server.certificate}, std::pair{"--key", options.server.privateKey},
        std::pair{"--client-ca", options.server.clientCa}}) {
    if (path.empty()) throw std::invalid_argument(std::string(name) + " is required (see --help)");
  }
  return options;
}

// The text restates the default answer rules and the control routes, so a change to either leaves
// this text out of step until it is edited too.
std::string FksimHelp() {
  return R"(vardbro-fksim: a stand-in for the agency's TANDEN web service.

Usage:
  vardbro-fksim --cert server.pem --key server-key.pem --client-ca ca.pem [options]
  vardbro-fksim --make-test-pki DIR [--pki-password PASSWORD]

Options:
  --listen ADDRESS      address of the service (default 127.0.0.1)
  --port N              HTTPS port of the service, path /ws (default 8443; 0: any free port)
  --cert FILE           the server's certificate (PEM)
  --key FILE            the server's private key (PEM, unencrypted)
  --client-ca FILE      CA certificates (PEM); only clients with a certificate they signed get in
  --control-port N      control interface on 127.0.0.1 (default 8444; 0: any free port)
  --schema-host URL     host part of the types namespace (default http://www.forsakringskassan.se)
  --action-host URL     host part of the SOAP actions (default https://tanden.forsakringskassan.se)
  --make-test-pki DIR   write ca.pem, server.pem, server-key.pem, clinic.pem, clinic-key.pem,
                        clinic.p12 and clinic-serial.txt (the serial as Vardbro's settings take
                        it) into DIR, then exit
  --pki-password TEXT   password of clinic.p12 (default vardbro)
  --help                this text

Every request is checked: SOAP 1.2 envelope (SOAP 1.1 also in the attachment form), the action of
its operation in the Content-Type, the multipart/XOP packaging of attachments, and the schema of
the TANDEN messages. A refused request gets a SOAP fault (HTTP 500) whose detail is an
FK.TV.ErrorResponse (error-code 400 for a faulty request, 500 for the simulator's own trouble).
Each request is logged on standard output.

Answers, unless scripted:
  - A treatment line with treatment code 999 is denied (D, with a comment); other lines are
    accepted (N, no remark, in a validation — S would say the patient has a subscription —
    A in a submission or pre-assessment).
  - claim-amount is the sum of the prices of the accepted lines; claim-status is D when a line
    is denied, else A; a validation sets pre-assessment-flag when all prices add up to 15000 or more.
  - The patient check takes the birth date from the personal identity number (yyyymmdd or yymmdd,
    coordination numbers less 60 days; 1970-01-01 for a foreign identity number). Eligible from
    24 years; atb 600 up to 29 and from 65, else 300, this year and the next, unused.
  - Submissions, pre-assessments (also special care), reversals, subscriptions, round trips and
    the last file of an attachment (end-flag true) get a receipt, and their answer is queued for
    the clinic of the request's clinic-id. Registrations and statistical visits get a receipt.
    New claim, decision and contract numbers count up from 500000001.
  - GetMessage delivers the clinic's queued answers one per call, first in first out (with a
    message-request-id, the answer to that request), then a QueueEmptyResponse whose request-id
    is 00000000-0000-0000-0000-000000000000.

Control interface (HTTP on 127.0.0.1; O: external operation name such as FK.TV.SubmitClaim.v3,
or * for any; N: how many requests the order serves, default 1, 0 for all until reset):
  POST /control/enqueue?clinic=C       body: a GetMessage slot, e.g. <SubmitClaimResponse.v3 request-id="...">...
  POST /control/answer?operation=O&times=N
                                       body: an answer element (FK.TV....) to send instead, or a
                                       GetMessage slot to queue instead; {request-id} in it stands
                                       for the request's request-id
  POST /control/fault?operation=O&times=N&code=C&text=T[&details=D][&reason=R]
  POST /control/delay?operation=O&times=N&seconds=S
  GET  /control/received               the requests received, as XML
  GET  /control/queue?clinic=C         how many answers wait for the clinic
  GET  /control/delayed                how many requests are held in a delay now
  POST /control/reset                  empties queues, script and the received list
)";
}

}  // namespace vardbro::fksim
