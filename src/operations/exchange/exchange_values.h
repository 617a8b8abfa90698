#pragma once

#include <cstdint>
#include <string>

#include "tanden/transport/exchange_party.h"

namespace vardbro {

// What one exchange with FK chose and produced. The exchange that owns the
// client keeps these and hands them to whoever needs them; nothing of an
// exchange is parked on its data module, where the next exchange would find
// it.
struct ExchangeValues {
  // The serial the client certificate is chosen by: the organisation's, until
  // a clinic's certificate from KLINIKCERTIFIKAT replaces it with its own.
  std::string certificateSerial{};
  // Whether a send runs the certificate expiry reminder; batch runs that
  // nobody reads switch it off.
  bool checksCertificateExpiry = true;
  // What the reminder found at the last send.
  CertificateExpiry certificateExpiry{};
  // The journal row (FKLOPNR) of the request in flight, whose MESSAGESTATUS
  // FK's answer clears; 0 when the request has none.
  int32_t journalNumber = 0;
};

}  // namespace vardbro
