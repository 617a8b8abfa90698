#pragma once

#include <memory>
#include <string>

#include "host/logging/event_reporting.h"
#include "tanden/transport/client_certificate.h"
#include "util/clock.h"

// What a SOAP client needs from whoever it exchanges for: the client
// certificate, and someone to tell what happened. An agency exchange's data
// module is one such party (operations/exchange/data_module_party.h); the
// transport itself needs no database.
namespace vardbro {

// Where the client certificate of an exchange comes from.
class CertificateSource {
 public:
  virtual ~CertificateSource() = default;

  // The client certificate this exchange presents in its handshake; null when
  // none was found. May throw CertificateError naming the serial and why
  // (unreadable); any other exception is a failure of the lookup itself.
  virtual std::shared_ptr<const ClientCertificate> ClientCertificateForExchange() = 0;
  // The certificate for a server that demands one the exchange did not
  // present; null when none was found. Throws as above.
  virtual std::shared_ptr<const ClientCertificate> CertificateForDemand() = 0;
  // The serial the certificates are chosen by, as configured; read after a
  // choice, which may have changed it.
  virtual std::string Serial() const = 0;
};

// What the certificate expiry reminder found when an exchange was prepared.
struct CertificateExpiry {
  bool almostAtEnd = false;
  LocalDateTime endDate;  // the certificate's end, local time; with almostAtEnd
};

// Whom an exchange is made for: where its reports go and what it is told.
class ExchangeListener {
 public:
  virtual ~ExchangeListener() = default;

  // The exchange logs, the reports (LogError) and the hook warnings.
  virtual EventReporting& Reporting() = 0;
  // "Now" for the expiry reminder.
  virtual Clock& ExchangeClock() = 0;
  // Whether an exchange runs the expiry reminder on its certificate.
  virtual bool ChecksCertificateExpiry() const = 0;
  // Once per exchange before it is sent: what the reminder found (nothing
  // when it did not fire, did not run or there was no certificate).
  virtual void CertificateExpiryFound(const CertificateExpiry& expiry) noexcept = 0;
  // FK answered the exchange in flight (a SOAP fault is an answer too),
  // before the caller sees the answer. Must not throw: FK has answered.
  virtual void AnswerArrived() noexcept = 0;
};

// Both sides in one object, for a client that owns its party.
class ExchangeParty : public CertificateSource, public ExchangeListener {};

}  // namespace vardbro
