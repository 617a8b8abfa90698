#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tanden/transport/client_certificate.h"

namespace vardbro {

// The stores searched for a serial, in this order; each is the directory of
// that name under the certificate root.
inline constexpr std::array<std::string_view, 4> kSystemStoreNames = {"MY", "CA", "ROOT", "SPC"};

// A set of certificates in a fixed order, searched by serial.
class CertificateStore {
 public:
  using CertificateList = std::vector<std::shared_ptr<const ClientCertificate>>;

  // The certificates of the directory's files in file-name order: PKCS#12
  // files (.p12, .pfx) without a password and PEM files (.pem) holding
  // certificates and, for the one they belong to, an unencrypted private key.
  // A file that cannot be read is handed to `reportUnreadable` with the
  // reason, and skipped. A missing directory is an empty store.
  static std::shared_ptr<const CertificateStore> OpenDirectory(
      const std::filesystem::path& directory, const std::function<void(const std::string&)>& reportUnreadable);

  // The certificates of a PKCS#12 blob: the one with the private key first,
  // then the others it carries. Throws CertificateError when the blob cannot
  // be read with `password`.
  static std::shared_ptr<const CertificateStore> FromPkcs12(std::string_view blob, std::string_view password);

  explicit CertificateStore(CertificateList certificates) : certificates_(std::move(certificates)) {}

  // The first certificate whose serial matches `serialText`; null when none.
  std::shared_ptr<const ClientCertificate> Find(std::string_view serialText) const;
  const CertificateList& Certificates() const { return certificates_; }

 private:
  CertificateList certificates_;
};

}  // namespace vardbro
