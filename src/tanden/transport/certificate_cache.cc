#include "tanden/transport/certificate_cache.h"

namespace vardbro {

std::shared_ptr<const ClientCertificate> CertificateCache::GetCert(std::string_view sCertText) const {
  std::lock_guard lock(mutex_);
  for (const FkCertificate& entry : fkcerts_) {
    if (entry.sKey == sCertText) return entry.pCert;
  }
  return nullptr;
}

void CertificateCache::SetCert(std::string sCertText, std::shared_ptr<const ClientCertificate> pCertContext,
                               std::shared_ptr<const CertificateStore> phStore) {
  std::lock_guard lock(mutex_);
  fkcerts_.push_back(FkCertificate{std::move(sCertText), std::move(pCertContext), std::move(phStore)});
}

}  // namespace vardbro
