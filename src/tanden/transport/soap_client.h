#pragma once

#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "db/data_module.h"
#include "tanden/port/soap_client.h"
#include "tanden/transport/client_certificate.h"
#include "tanden/transport/https_post.h"
#include "tanden/transport/tanden_transport.h"

namespace vardbro {

// A data module's SOAP client (its HTTPRIO1): sends one TANDEN operation at a
// time to FK over HTTPS with the clinic's client certificate. It lives beside
// its data module, on the module's thread, and uses the module's serial
// (edCertificateText1), journal number (HTTPRIOTag), expiry flags and
// connections.
//
// Each call runs, in order: before-execute (response timer started, an
// attachment request turned into its multipart form, the request logged),
// before-post (multipart header, client certificate, expiry reminder,
// time-outs), the exchange (a server that demands a certificate not sent gets
// one from the stores, or the demand is reported), after-execute (the answer
// logged, MESSAGESTATUS of the journal row cleared, timer stopped).
class THTTPRIO : public tanden::SoapClient {
 public:
  // Takes the transport's TandenEndpoint as its target address; an address
  // that is no https URL is reported as an event-log warning ("Error in
  // DataModuleCreate: ") and leaves the client without one.
  THTTPRIO(TDM2& dm, TandenTransport& transport);

  const std::string& URL() const { return url_; }

  // Sends the request element under the SOAP action (the full action
  // address; may be empty) and gives back the answer's body element as XML
  // text. Throws ERemotableException for a SOAP fault, ResponseTimeoutError
  // when FK did not answer in time, SoapTransportError for any other failure
  // and std::invalid_argument when the request is not one XML element.
  std::string Execute(std::string_view soapAction, std::string_view requestElementXml);

  // The port's exchange: the request element that `writeBody` puts into the
  // Body, sent as Execute sends it; `readBody` gets the answer's Body, in
  // the answer's own document. Throws as Execute.
  void Exchange(const tanden::TandenOperation& operation, const std::string& soapAction, const BodyWriter& writeBody,
                const BodyReader& readBody) override;

 private:
  struct Call;

  // The whole call up to FK's answer text, which holds a SOAP message.
  std::string Send(std::string_view soapAction, std::string_view requestElementXml);
  void BeforeExecute(Call& call, std::string_view requestElementXml);
  void BeforePost(Call& call);
  std::shared_ptr<const ClientCertificate> OnCertificateDemand();
  // Whether the certificate found for the module's serial can go with the
  // request; reports why not.
  bool Sendable(const ClientCertificate* certificate);
  void AfterExecute(std::string_view answer);
  void ClearMessageStatus();
  std::string ResponseSeconds() const;
  void ReportTimeout(const std::string& timeout);
  void WarnOfHookError(std::string_view hook, const std::exception& error);

  TDM2& dm_;
  TandenTransport& transport_;
  std::string url_;
};

}  // namespace vardbro
