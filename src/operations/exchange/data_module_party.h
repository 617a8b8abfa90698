#pragma once

#include <memory>
#include <string>

#include "db/data_module.h"
#include "operations/exchange/exchange_values.h"
#include "tanden/transport/exchange_party.h"
#include "tanden/transport/soap_client.h"
#include "tanden/transport/tanden_transport.h"

namespace vardbro {

// A data module as the party of one exchange's sends to FK, on the values
// of that exchange:
// - the certificate of its serial: the cached one, the clinic's from
//   KLINIKCERTIFIKAT (whose serial then becomes the exchange's and its
//   organisation's), or one from the stores MY, CA, ROOT, SPC; a server's
//   demand is answered from the stores;
// - reports through the module owner's reporting, the reminder on its clock,
//   run when the exchange checks expiry and its finding kept on the exchange;
// - an answer clears MESSAGESTATUS of the exchange's journal row in a
//   transaction of its own on database2. A module without a database skips
//   this; a database error there is reported ("Error in
//   HTTPRIO1AfterExecute: ", "GeneralError_"), not raised: FK has answered.
class DataModuleParty final : public ExchangeParty {
 public:
  // All three must outlive the party.
  DataModuleParty(DataModule& dm, ExchangeValues& values, TandenTransport& transport)
      : dm_(dm), values_(values), transport_(transport) {}

  std::shared_ptr<const ClientCertificate> ClientCertificateForExchange() override;
  std::shared_ptr<const ClientCertificate> CertificateForDemand() override;
  std::string Serial() const override { return values_.certificateSerial; }

  EventReporting& Reporting() override { return dm_.Owner().reporting; }
  Clock& ExchangeClock() override { return dm_.ModuleClock(); }
  bool ChecksCertificateExpiry() const override { return values_.checksCertificateExpiry; }
  void CertificateExpiryFound(const CertificateExpiry& expiry) noexcept override;
  void AnswerArrived() noexcept override;

 private:
  DataModule& dm_;
  ExchangeValues& values_;
  TandenTransport& transport_;
};

// The SOAP client (HTTPRIO1) of an exchange on `dm` with `values`, sending to
// the transport's endpoint; all three must outlive it.
TandenSoapClient DataModuleSoapClient(DataModule& dm, ExchangeValues& values, TandenTransport& transport);

}  // namespace vardbro
