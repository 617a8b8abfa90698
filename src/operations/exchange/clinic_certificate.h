#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "db/data_module.h"
#include "tanden/transport/certificate_store.h"
#include "tanden/transport/password_decoder.h"

// Client certificates that the practice database holds per clinic, in the
// table KLINIKCERTIFIKAT (KLINIKNR, CERTDATA as PKCS#12, PASSWD encrypted,
// STARTDATUM, SLUTDATUM, SERIENUMMER).
namespace vardbro {

struct ClinicCertificate {
  std::string serial;  // SERIENUMMER of the row
  std::shared_ptr<const CertificateStore> store;
};

// The certificate of the clinic whose ORGNR is the command's organisation
// number: the first of its rows valid today (STARTDATUM not after and
// SLUTDATUM not before today's date at midnight), opened with its decoded
// password. nullopt when the database is not connected or has no such table,
// the organisation no clinic or the clinic no valid row. A row whose
// certificate cannot be opened is reported and gives nullopt too.
std::optional<ClinicCertificate> ImportClinicCertificate(DataModule& dm,
                                                         const CertificatePasswordDecoder& decodePassword);

// Writes `serial` as \Certifikat DefaultFKCertificate of the first
// organisation slot 1 … 50 whose OrganisationsNr equals `orgnr` (both after
// CleanId). False when no slot has it.
bool WriteOrganisationCertificate(std::string_view orgnr, std::string_view serial);

}  // namespace vardbro
