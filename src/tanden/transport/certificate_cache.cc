/*
 * Implements the cache as a locked vector searched linearly in insertion order, so the first entry
 * with a given serial text is the one returned.
 */
#include "tanden/transport/certificate_cache.h"

namespace vardbro {

std::shared_ptr<const ClientCertificate> CertificateCache::GetCert(std::string_view serialText) const {
  std::lock_guard lock(mutex_);
  for (const FkCertificate& entry : fkcerts_) {
    if (entry.serialText == serialText) return entry.certificate;
  }
  return nullptr;
}

void CertificateCache::SetCert(std::string serialText, std::shared_ptr<const ClientCertificate> certificate,
                               std::shared_ptr<const CertificateStore> store) {
  std::lock_guard lock(mutex_);
  // There is no duplicate check: a second SetCert for a known key adds an entry that GetCert never
  // reaches.
  fkcerts_.push_back(FkCertificate{std::move(serialText), std::move(certificate), std::move(store)});
}

}  // namespace vardbro
