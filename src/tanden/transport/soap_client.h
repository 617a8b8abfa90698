#pragma once

#include <chrono>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "tanden/port/soap_client.h"
#include "tanden/transport/client_certificate.h"
#include "tanden/transport/exchange_end.h"
#include "tanden/transport/exchange_party.h"
#include "tanden/transport/https_post.h"
#include "tanden/transport/tanden_transport.h"

namespace vardbro {

// The SOAP client of an agency exchange (its HTTPRIO1, whose party is
// operations/exchange/data_module_party.h) or of any other party: sends one
// TANDEN operation at a time to FK over HTTPS with the party's client
// certificate, on the party's thread.
//
// Each call runs, in order: before-execute (response timer started, an
// attachment request turned into its multipart form, the request logged),
// before-post (multipart header, client certificate, expiry reminder,
// time-outs), the exchange (a server that demands a certificate not presented
// gets one from the party, or the demand is reported), after-execute (the
// answer logged, the party told, timer stopped).
//
// A request never leaves without a client certificate: one that cannot be
// chosen is reported ("GeneralError_") and thrown as CertificateError before
// anything is sent. Only when the choice itself failed (a hook error) is the
// certificate left to the server's demand.
class TandenSoapClient : public tanden::SoapClient {
 public:
  // Takes the transport's TandenEndpoint as its target address; an address
  // that is no https URL is reported as an event-log warning ("Error in
  // DataModuleCreate: ") and leaves the client without one. `certificates`
  // and `listener` must outlive the client.
  TandenSoapClient(CertificateSource& certificates, ExchangeListener& listener, TandenTransport& transport);
  // The same for a party of its own.
  TandenSoapClient(std::unique_ptr<ExchangeParty> party, TandenTransport& transport);

  const std::string& URL() const { return url_; }

  // Sends the request element under the SOAP action (the full action
  // address; may be empty) and gives back the answer's body element as XML
  // text. Throws ERemotableException for a SOAP fault, ResponseTimeoutError
  // when FK did not answer in time, CertificateError when no client
  // certificate can go with the request, SoapTransportError for any other
  // failure and std::invalid_argument when the request is not one XML element.
  std::string Execute(std::string_view soapAction, std::string_view requestElementXml);

  // The port's exchange: the request element that `writeBody` puts into the
  // Body, sent as Execute sends it; `readBody` gets the answer's Body, in
  // the answer's own document. Throws as Execute. Every exchange, however it
  // ends, is counted in the reporting's metrics by its operation and how it
  // ended, with its duration, and remembered for the certificate serial it
  // went with.
  void Exchange(const tanden::TandenOperation& operation, const std::string& soapAction, const BodyWriter& writeBody,
                const BodyReader& readBody) override;

 private:
  struct Call;

  void TakeEndpoint();
  // The port's exchange itself; Exchange counts it.
  void ExchangeBodies(const std::string& soapAction, const BodyWriter& writeBody, const BodyReader& readBody);
  void CountExchange(const tanden::TandenOperation& operation, const ExchangeEnd& end,
                     std::chrono::steady_clock::time_point started);
  // The whole call up to FK's answer text, which holds a SOAP message.
  std::string Send(std::string_view soapAction, std::string_view requestElementXml);
  void BeforeExecute(Call& call, std::string_view requestElementXml);
  void BeforePost(Call& call);
  std::shared_ptr<const ClientCertificate> ChosenCertificate();
  std::shared_ptr<const ClientCertificate> OnCertificateDemand();
  // `certificate` when it can go with the request; throws CertificateError
  // saying why not.
  std::shared_ptr<const ClientCertificate> Sendable(std::shared_ptr<const ClientCertificate> certificate) const;
  void AfterExecute(std::string_view answer);
  std::string ResponseSeconds() const;
  void ReportTimeout(const std::string& timeout);
  void WarnOfHookError(std::string_view hook, const std::exception& error);

  std::unique_ptr<ExchangeParty> ownParty_;
  CertificateSource& certificates_;
  ExchangeListener& listener_;
  TandenTransport& transport_;
  std::string url_;
};

}  // namespace vardbro
