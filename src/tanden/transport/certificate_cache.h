#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tanden/transport/certificate_store.h"

namespace vardbro {

// A certificate found once, kept for the life of the process: the serial text
// it was looked up by, the certificate and the store that holds it.
struct FkCertificate {
  std::string serialText;
  std::shared_ptr<const ClientCertificate> certificate;
  std::shared_ptr<const CertificateStore> store;
};

// The process's certificate cache (`fkcerts`), shared by every exchange. One
// lock covers each lookup and each append; a cached certificate is never
// freed while the cache lives, so exchanges may use it at the same time.
class CertificateCache {
 public:
  // The certificate of the first entry whose key equals `serialText` exactly
  // (letter case counts); null when there is none.
  std::shared_ptr<const ClientCertificate> GetCert(std::string_view serialText) const;
  // Appends an entry; an existing one with the same key stays (and wins).
  void SetCert(std::string serialText, std::shared_ptr<const ClientCertificate> certificate,
               std::shared_ptr<const CertificateStore> store);

 private:
  mutable std::mutex mutex_;
  std::vector<FkCertificate> fkcerts_;
};

}  // namespace vardbro
