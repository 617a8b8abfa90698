#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tanden/transport/openssl_handles.h"
#include "util/clock.h"

namespace vardbro {

// The serial as the clinics' tools write it: the content octets of the DER
// INTEGER (a leading 00 of a positive number whose top bit is set included)
// taken least significant first, two upper-case hexadecimal digits each.
// Serial 0x0102 gives "0201".
std::string CertificateSerialText(const X509* certificate);

// Whether `serialText` names that serial, without regard to letter case.
bool SerialMatches(std::string_view certificateSerialText, std::string_view serialText);

// One certificate of a store: the certificate, its private key when the
// store holds it, and the other certificates that came with it, sent along
// as its chain. Never changed once made, so one object serves every thread.
class ClientCertificate {
 public:
  ClientCertificate(X509Ptr certificate, EvpKeyPtr privateKey, std::vector<X509Ptr> chain);

  X509* Certificate() const { return certificate_.get(); }
  // Null when the store has no key for it.
  EVP_PKEY* PrivateKey() const { return privateKey_.get(); }
  const std::vector<X509Ptr>& Chain() const { return chain_; }

  const std::string& SerialText() const { return serialText_; }
  // The end of its validity (UTC instant).
  TimePoint NotAfter() const { return notAfter_; }

 private:
  X509Ptr certificate_;
  EvpKeyPtr privateKey_;
  std::vector<X509Ptr> chain_;
  std::string serialText_;
  TimePoint notAfter_;
};

}  // namespace vardbro
