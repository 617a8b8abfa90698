/*
 * Reads the clinic's certificate from KLINIKCERTIFIKAT and records a serial against an
 * organisation slot in the settings. The import finds the organisation's clinic, compares each
 * row's dates with the database's today, and opens the first valid row's PKCS#12 with its decoded
 * password.
 */
#include "operations/exchange/clinic_certificate.h"

#include <tuple>

#include "db/connect/organisation_entries.h"
#include "db/query/database_time.h"
#include "db/schema/schema_probes.h"
#include "db/sources/clinic_certificates.h"
#include "host/registry/settings.h"
#include "tanden/transport/transport_errors.h"

namespace vardbro {

namespace {

// Slots that can carry the serial of an imported certificate.
constexpr int kCertificateSlots = 50;

// Makes a tuple compared field by field, year first, so `<` and `>` give chronological order down
// to milliseconds.
auto Ordered(const DateTimeValue& value) {
  const LocalDateTime& t = value.local;
  return std::tuple(t.year, t.month, t.day, t.hour, t.minute, t.second, value.millisecond);
}

}  // namespace

std::optional<ClinicCertificate> ImportClinicCertificate(DataModule& dm,
                                                         const CertificatePasswordDecoder& decodePassword) {
  if (!dm.database1.Connected() || !TableExists(dm.probeQuery, "KLINIKCERTIFIKAT")) return std::nullopt;
  const std::optional<int64_t> clinic = ReadClinicOfOrganisation(dm);
  if (!clinic) return std::nullopt;

  const DateTimeValue today = DatabaseToday(dm.ModuleClock());
  for (const ClinicCertificateRow& row : ReadClinicCertificates(dm, *clinic)) {
    // Equal dates pass both tests, so a row that starts or ends today counts as valid.
    if (Ordered(row.startDate) > Ordered(today) || Ordered(row.endDate) < Ordered(today)) continue;
    try {
      const std::optional<std::string> password = decodePassword(row.password);
      // Thrown so that an undecodable password is reported like a certificate that will not open.
      if (!password) throw CertificateError("its PASSWD is no encrypted password");
      return ClinicCertificate{row.serial, CertificateStore::FromPkcs12(row.certData, *password)};
    } catch (const CertificateError& error) {
      dm.LogError(
          "Cannot use the certificate of clinic " + std::to_string(*clinic) + " in KLINIKCERTIFIKAT: " + error.what(),
          "GeneralError_");
      // A failing valid row ends the search; later valid rows are not tried.
      return std::nullopt;
    }
  }
  return std::nullopt;
}

bool WriteOrganisationCertificate(std::string_view orgnr, std::string_view serial) {
  const std::string wanted = CleanId(orgnr);
  // Slots that do not exist read as empty; an empty number must not claim one.
  if (wanted.empty()) return false;
  for (int slot = 1; slot <= kCertificateSlots; ++slot) {
    // An empty subkey reads the slot's own OrganisationsNr, and cleaning both sides lets hyphens
    // or spaces in the setting still match.
    if (CleanId(ReadOrgSetting(slot, "", "OrganisationsNr")) == wanted) {
      WriteSetting("\\Organisation\\OrgNr" + std::to_string(slot) + "\\Certifikat", "DefaultFKCertificate", serial);
      return true;
    }
  }
  return false;
}

}  // namespace vardbro
