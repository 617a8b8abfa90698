#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "db/data_module.h"
#include "tanden/transport/certificate_store.h"

// Client certificates that the practice database holds per clinic, in the
// table KLINIKCERTIFIKAT (KLINIKNR, CERTDATA as PKCS#12, PASSWD encrypted,
// STARTDATUM, SLUTDATUM, SERIENUMMER).
namespace vardbro {

// The PKCS#12 password of a row from its PASSWD text; nullopt when the text
// is no password encrypted the way the clinics' tools write it.
using CertificatePasswordDecoder = std::function<std::optional<std::string>(std::string_view passwd)>;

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
std::optional<ClinicCertificate> ImportClinicCertificate(TDM2& dm, const CertificatePasswordDecoder& decodePassword);

// Writes `serial` as \Certifikat DefaultFKCertificate of the first
// organisation slot 1 … 50 whose OrganisationsNr equals `orgnr` (both after
// CleanId). False when no slot has it.
bool WriteOrganisationCertificate(std::string_view orgnr, std::string_view serial);

}  // namespace vardbro
