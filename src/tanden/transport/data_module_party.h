#pragma once

#include <memory>
#include <string>

#include "db/data_module.h"
#include "tanden/transport/exchange_party.h"
#include "tanden/transport/soap_client.h"
#include "tanden/transport/tanden_transport.h"

namespace vardbro {

// A data module as the party of its exchanges with FK:
// - the certificate of its serial (edCertificateText1): the cached one, the
//   clinic's from KLINIKCERTIFIKAT (whose serial then becomes the module's
//   and its organisation's), or one from the stores MY, CA, ROOT, SPC; a
//   server's demand is answered from the stores;
// - reports through its owner's reporting, the reminder on its clock, run
//   when checkcerticiateisalmostatend is set and its finding kept in
//   certiciateisalmostatend and certificateenddate;
// - an answer clears MESSAGESTATUS of its journal row (FKLOPNR =
//   HTTPRIOTag) in a transaction of its own on Database2. A module without
//   a database skips this; a database error there is reported ("Error in
//   HTTPRIO1AfterExecute: ", "GeneralError_"), not raised: FK has answered.
class DataModuleParty final : public ExchangeParty {
 public:
  // Both must outlive the party.
  DataModuleParty(TDM2& dm, TandenTransport& transport) : dm_(dm), transport_(transport) {}

  std::shared_ptr<const ClientCertificate> ClientCertificateForExchange() override;
  std::shared_ptr<const ClientCertificate> CertificateForDemand() override;
  std::string Serial() const override { return dm_.edCertificateText1; }

  EventReporting& Reporting() override { return dm_.owner().reporting; }
  Clock& ExchangeClock() override { return dm_.clock(); }
  bool ChecksCertificateExpiry() const override { return dm_.checkcerticiateisalmostatend; }
  void CertificateExpiryFound(const CertificateExpiry& expiry) noexcept override;
  void AnswerArrived() noexcept override;

 private:
  TDM2& dm_;
  TandenTransport& transport_;
};

// The data module's SOAP client (HTTPRIO1), sending to the transport's
// endpoint for `dm`; both must outlive it.
THTTPRIO DataModuleSoapClient(TDM2& dm, TandenTransport& transport);

}  // namespace vardbro
