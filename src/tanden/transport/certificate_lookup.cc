/*
 * Picks the client certificate for an exchange. It tries the transport's cache under the module's
 * serial first, then the clinic certificate imported from the database, whose serial becomes the
 * module's and the organisation's. Last come the system store directories, in kSystemStoreNames
 * order, and a found certificate is cached under the serial it was looked up by.
 */
#include "tanden/transport/certificate_lookup.h"

#include "tanden/transport/clinic_certificate.h"

namespace vardbro {

StoreMatch FindInSystemStores(TDM2& dm, const TandenTransport& transport, std::string_view serial) {
  for (const std::string_view name : kSystemStoreNames) {
    // Each call reopens the directory, so files changed on disk are seen; unreadable files are
    // logged, not fatal.
    auto store =
        CertificateStore::OpenDirectory(transport.settings().certificateRoot / name,
                                        [&dm](const std::string& report) { dm.Log_Error(report, "GeneralError_"); });
    if (auto certificate = store->Find(serial)) return StoreMatch{std::move(store), std::move(certificate)};
  }
  return {};
}

std::shared_ptr<const ClientCertificate> ChooseClientCertificate(TDM2& dm, TandenTransport& transport) {
  if (auto cached = transport.fkcerts.GetCert(dm.edCertificateText1)) return cached;

  if (const auto clinic = ImportClinicCertificate(dm, transport.decodePassword())) {
    dm.edCertificateText1 = clinic->serial;
    WriteOrganisationCertificate(dm.context().glob_orgnr, clinic->serial);
    if (auto certificate = clinic->store->Find(clinic->serial)) {
      transport.fkcerts.SetCert(clinic->serial, certificate, clinic->store);
      return certificate;
    }
  }

  // Also reached when the clinic store lacks the clinic's serial; edCertificateText1 then already
  // holds that serial.
  StoreMatch match = FindInSystemStores(dm, transport, dm.edCertificateText1);
  if (match.certificate) transport.fkcerts.SetCert(dm.edCertificateText1, match.certificate, match.store);
  return match.certificate;
}

}  // namespace vardbro
