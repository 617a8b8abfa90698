/*
 * Sends one TANDEN request at a time to FK and turns the HTTP answer into a SOAP answer or a typed
 * error. Both Exchange and Execute go through Send, which fills a per-call Call, runs
 * BeforeExecute then BeforePost, posts, and sorts the status. Exchange also counts every end in
 * the metrics. Hook failures become event-log warnings and the call goes on, except a
 * CertificateError, which stops the call before anything is sent.
 */
#include "tanden/transport/soap_client.h"

#include <chrono>
#include <stdexcept>

#include "tanden/transport/attachment_message.h"
#include "tanden/transport/exchange_end.h"
#include "tanden/transport/exchange_log.h"
#include "tanden/transport/expiry_reminder.h"
#include "tanden/transport/soap_envelope.h"
#include "tanden/transport/transport_errors.h"
#include "util/scope_exit.h"
#include "util/text.h"

namespace vardbro {

namespace {

constexpr uint16_t kHookWarningCategory = 0;
constexpr uint16_t kErrorCategory = 0;

// Statuses whose body is a SOAP message: an answer, or a fault.
bool CarriesSoapMessage(long status) { return status == 200 || status == 400 || status == 500; }

// A status by which FK's side says it did not handle the request at all.
bool RefusedUnhandled(long status) { return (status >= 400 && status < 500) || status == 503; }

}  // namespace

// One call in flight: what the hooks hand on to each other. Everything here
// belongs to this call alone, so concurrent calls of other clients never see
// its attachment mode.
struct TandenSoapClient::Call {
  // Set by BeforeExecute when the request became a multipart form; BeforePost then swaps in the
  // multipart content type.
  bool attachmentMode = false;
  HttpsPostRequest post;
};

TandenSoapClient::TandenSoapClient(CertificateSource& certificates, ExchangeListener& listener,
                                   TandenTransport& transport)
    : certificates_(certificates), listener_(listener), transport_(transport) {
  // On failure url_ stays empty, and every later Send throws RequestNotDeliveredError.
  TakeEndpoint();
}

TandenSoapClient::TandenSoapClient(std::unique_ptr<ExchangeParty> party, TandenTransport& transport)
    : ownParty_(std::move(party)), certificates_(*ownParty_), listener_(*ownParty_), transport_(transport) {
  TakeEndpoint();
}

void TandenSoapClient::TakeEndpoint() {
  try {
    std::string endpoint = transport_.TandenEndpoint();
    if (!IEquals(endpoint.substr(0, 8), "https://") || endpoint.size() <= 8) {
      throw SoapTransportError("the FK endpoint \"" + endpoint + "\" is no https address");
    }
    url_ = std::move(endpoint);
  } catch (const std::exception& error) {
    WarnOfHookError("DataModuleCreate", error);
  }
}

std::string TandenSoapClient::Execute(std::string_view soapAction, std::string_view requestElementXml) {
  return SoapAnswerBody(Send(soapAction, requestElementXml));
}

void TandenSoapClient::Exchange(const tanden::TandenOperation& operation, const std::string& soapAction,
                                const BodyWriter& writeBody, const BodyReader& readBody) {
  const auto started = std::chrono::steady_clock::now();
  try {
    ExchangeBodies(soapAction, writeBody, readBody);
  } catch (...) {
    // The end is classified from the exception in flight, then the same exception reaches the
    // caller, so each exchange is counted exactly once either way.
    CountExchange(operation, ExchangeEndOf(std::current_exception()), started);
    throw;
  }
  CountExchange(operation, ExchangeEnd{outcome::kOk, {}}, started);
}

void TandenSoapClient::ExchangeBodies(const std::string& soapAction, const BodyWriter& writeBody,
                                      const BodyReader& readBody) {
  pugi::xml_document request;
  const pugi::xml_node requestBody = request.append_child("SOAP-ENV:Body");
  writeBody(requestBody);
  const pugi::xml_node element = requestBody.first_child();
  // Only the first child is sent. A first child that is text, or no child at all, stops the
  // exchange here, and Exchange still counts it.
  if (!element || element.type() != pugi::node_element) {
    throw std::invalid_argument("the request body holds no element");
  }
  const std::string answer = Send(soapAction, StandaloneElementXml(element));
  pugi::xml_document answerDocument;
  // answerDocument is local, so the node readBody gets is valid only during that call.
  readBody(ParseSoapAnswer(answer, answerDocument));
}

void TandenSoapClient::CountExchange(const tanden::TandenOperation& operation, const ExchangeEnd& end,
                                     std::chrono::steady_clock::time_point started) {
  // The serial as the choice left it: the exchange is remembered for the
  // certificate it went with.
  listener_.Reporting().Metrics().AgencyExchanged(certificates_.Serial(), operation.name, end.outcome, end.detail,
                                                  std::chrono::steady_clock::now() - started);
}

std::string TandenSoapClient::Send(std::string_view soapAction, std::string_view requestElementXml) {
  if (url_.empty()) throw RequestNotDeliveredError("no FK endpoint address to send to");
  Call call;
  call.post.url = url_;
  call.post.body = SoapRequestEnvelope(requestElementXml);
  call.post.headers = {"Content-Type: application/soap+xml; charset=utf-8;action=\"" + std::string(soapAction) + "\"",
                       "Expect:"};
  // A pointer to the transport's shared cache, so the transport must outlive the call.
  call.post.verifyServer = transport_.Settings().verifyServerCertificate;
  call.post.serverAuthorities = &transport_.serverAuthorities;
  call.post.onCertificateDemand = [this] { return OnCertificateDemand(); };

  // BeforeExecute must run first: it may turn the body into a multipart form and set
  // attachmentMode, which BeforePost reads.
  BeforeExecute(call, requestElementXml);
  BeforePost(call);
  HttpsPostAnswer answer;
  try {
    // Only a response time-out is rethrown with a text of its own; e.g. a one-second setting gives
    // "Timeout waiting for FK to respond 1seconds".
    answer = HttpsPost(call.post);
  } catch (const ResponseTimeoutError&) {
    const std::string timeout = "Timeout waiting for FK to respond " + ResponseSeconds() + "seconds";
    ReportTimeout(timeout);
    throw ResponseTimeoutError(timeout);
  }
  // For example, 404, 403 and 503 throw RequestNotDeliveredError, and 502 or 302 throw
  // SoapTransportError. 200, 400 and 500 go on to be logged and returned.
  if (!CarriesSoapMessage(answer.status)) {
    const std::string refusal = "FK answered with HTTP status " + std::to_string(answer.status);
    if (RefusedUnhandled(answer.status)) throw RequestNotDeliveredError(refusal);
    throw SoapTransportError(refusal);
  }
  // Reached only with a SOAP message, so refusals are neither logged as answers nor told to the
  // party.
  AfterExecute(answer.body);
  return std::move(answer.body);
}

void TandenSoapClient::BeforeExecute(Call& call, std::string_view requestElementXml) {
  // The deadline is fixed before the body is built and logged, so that work counts against it.
  call.post.responseDeadline = std::chrono::steady_clock::now() + transport_.Settings().responseTimeout;
  try {
    std::string logText = call.post.body;
    if (IContains(call.post.body, kAttachmentRequestElement)) {
      AttachmentMessage attachment = BuildAttachmentMessage(requestElementXml);
      call.post.body = std::move(attachment.body);
      logText = std::move(attachment.logCopy);
      call.attachmentMode = true;
    }
    // If building the attachment throws, the plain envelope is sent and nothing is logged.
    LogRequest(listener_.Reporting(), logText);
  } catch (const std::exception& error) {
    WarnOfHookError("HTTPRIO1BeforeExecute", error);
  }
}

void TandenSoapClient::BeforePost(Call& call) {
  // The party hears what the reminder found however this hook ends, so that
  // no finding of an earlier exchange stands.
  CertificateExpiry expiry;
  // Runs on every exit, the rethrown CertificateError included, with no finding unless the
  // reminder set one.
  const ScopeExit told([&] { listener_.CertificateExpiryFound(expiry); });
  try {
    // Relies on the Content-Type header being the first one, where Send puts it.
    if (call.attachmentMode) call.post.headers.front() = AttachmentContentTypeHeader();

    // Any other failure of the choice leaves clientCertificate unset and skips the remaining
    // steps, the transfer time-out included.
    std::shared_ptr<const ClientCertificate> certificate = ChosenCertificate();
    call.post.clientCertificate = certificate;
    // Only with a certificate chosen here: a session made with one that the
    // server's demand brought in is not known to be this party's.
    if (transport_.Settings().resumeTlsSessions) {
      call.post.tlsSessions = transport_.tlsSessions.SessionsOf(*certificate);
    }
    if (listener_.ChecksCertificateExpiry()) {
      if (const auto end = RunExpiryReminder(*certificate, listener_.ExchangeClock(), listener_.Reporting(),
                                             transport_.reminderLock)) {
        expiry = CertificateExpiry{true, *end};
      }
    }

    call.post.transferTimeout = transport_.Settings().transferTimeout;
  } catch (const CertificateError&) {
    throw;
  } catch (const std::exception& error) {
    WarnOfHookError("HTTPRIO1HTTPWebNode1BeforePost", error);
  }
}

std::shared_ptr<const ClientCertificate> TandenSoapClient::ChosenCertificate() {
  try {
    return Sendable(certificates_.ClientCertificateForExchange());
  } catch (const CertificateError& error) {
    // Reported here, then rethrown and let through by BeforePost, so each refusal is logged once.
    listener_.Reporting().LogError(error.what(), "GeneralError_", kErrorCategory);
    throw;
  }
}

std::shared_ptr<const ClientCertificate> TandenSoapClient::OnCertificateDemand() {
  // An empty serial answers the demand with no certificate, and nothing is reported.
  if (certificates_.Serial().empty()) return nullptr;
  try {
    return Sendable(certificates_.CertificateForDemand());
  } catch (const CertificateError& error) {
    listener_.Reporting().LogError(error.what(), "GeneralError_", kErrorCategory);
    return nullptr;
  }
}

std::shared_ptr<const ClientCertificate> TandenSoapClient::Sendable(
    std::shared_ptr<const ClientCertificate> certificate) const {
  if (certificate == nullptr) {
    throw CertificateError("No certificate found with serial " + certificates_.Serial() + "!");
  }
  if (certificate->PrivateKey() == nullptr) {
    throw CertificateError("The certificate with serial " + certificates_.Serial() +
                           " has no private key in its store and cannot be sent!");
  }
  return certificate;
}

void TandenSoapClient::AfterExecute(std::string_view answer) {
  LogAnswer(listener_.Reporting(), answer);
  listener_.AnswerArrived();
}

std::string TandenSoapClient::ResponseSeconds() const {
  // duration_cast truncates, so 1500 ms gives "1".
  return std::to_string(
      std::chrono::duration_cast<std::chrono::seconds>(transport_.Settings().responseTimeout).count());
}

void TandenSoapClient::ReportTimeout(const std::string& timeout) {
  // Without a logger the time-out goes unlogged but is still thrown.
  if (DailyLogger* logger = listener_.Reporting().Logger()) {
    logger->Log("WaitingForFK_Timeout_", timeout);
    logger->Log("WaitingForFK_Timeout_", "Closing connection and DataModule");
  }
}

void TandenSoapClient::WarnOfHookError(std::string_view hook, const std::exception& error) {
  EventReporting& reporting = listener_.Reporting();
  // With the event log off, hook errors leave no trace.
  if (reporting.EventLogEnabled()) {
    reporting.EventLog().LogWarning("Error in " + std::string(hook) + ": " + error.what(), kHookWarningCategory);
  }
}

}  // namespace vardbro
