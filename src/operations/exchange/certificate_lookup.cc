/*
 * Chooses the client certificate for an exchange by trying the transport's cache, then the
 * practice database's clinic certificate, then the certificate directories under the transport's
 * root. A certificate that is found is cached together with the store it came from.
 */
#include "operations/exchange/certificate_lookup.h"

#include "operations/exchange/clinic_certificate.h"

namespace vardbro {

StoreMatch FindInSystemStores(DataModule& dm, const TandenTransport& transport, std::string_view serial) {
  for (const std::string_view name : kSystemStoreNames) {
    auto store =
        CertificateStore::OpenDirectory(transport.Settings().certificateRoot / name,
                                        [&dm](const std::string& report) { dm.LogError(report, "GeneralError_"); });
    if (auto certificate = store->Find(serial)) return StoreMatch{std::move(store), std::move(certificate)};
  }
  return {};
}

std::shared_ptr<const ClientCertificate> ChooseClientCertificate(DataModule& dm, TandenTransport& transport,
                                                                 std::string& serial) {
  // The cache is looked up by the serial text exactly as given, so a different letter case is a
  // miss.
  if (auto cached = transport.fkcerts.GetCert(serial)) return cached;

  if (const auto clinic = ImportClinicCertificate(dm, transport.DecodePassword())) {
    serial = clinic->serial;
    WriteOrganisationCertificate(dm.Context().organisationNumber, clinic->serial);
    if (auto certificate = clinic->store->Find(clinic->serial)) {
      transport.fkcerts.SetCert(clinic->serial, certificate, clinic->store);
      return certificate;
    }
  }

  // Also reached when the clinic's store lacks its own serial; the search then uses the clinic
  // serial that replaced the caller's.
  StoreMatch match = FindInSystemStores(dm, transport, serial);
  if (match.certificate) transport.fkcerts.SetCert(serial, match.certificate, match.store);
  return match.certificate;
}

}  // namespace vardbro
