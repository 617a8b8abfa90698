/*
 * Finds the clinic certificate of the command's organisation in KLINIKCERTIFIKAT and records its
 * serial in the organisation's registry settings. The import maps the organisation number to a
 * clinic number through the clinic list. It then walks that clinic's rows and opens the first row
 * valid today as a PKCS#12 store with its decoded password.
 */
#include "tanden/transport/clinic_certificate.h"

#include <tuple>

#include "db/connect/organisation_entries.h"
#include "db/query/database_time.h"
#include "db/schema/schema_probes.h"
#include "host/registry/settings.h"
#include "tanden/transport/transport_errors.h"

namespace vardbro {

namespace {

// Slots that can carry the serial of an imported certificate.
constexpr int kCertificateSlots = 50;

// The statement of the data module's clinic list (clinics with an FK clinic id).
const std::vector<std::string> kClinicList = {
    "select distinct(LEVNR1), TRKLINIK.KLINIKNR, ORGNR,personnr from TRKLINIK,vardgivare",
    "where LEVNR1 <> '' and TRKLINIK.vardgivarenr=vardgivare.vardgivarenr"};

auto Ordered(const DateTimeValue& value) {
  const LocalDateTime& t = value.local;
  // Tuples compare field by field, so this orders values from year down to millisecond.
  return std::tuple(t.year, t.month, t.day, t.hour, t.minute, t.second, value.millisecond);
}

std::optional<int64_t> ClinicOfOrganisation(TDM2& dm) {
  TNVAdoQuery clinics(dm.Database1, kClinicList);
  clinics.Open();
  // No row for the organisation means no clinic, which is not an error.
  if (!clinics.Locate("ORGNR", {FieldValue::Text(dm.context().glob_orgnr)})) return std::nullopt;
  return clinics.FieldByName("KLINIKNR").AsInteger();
}

}  // namespace

std::optional<ClinicCertificate> ImportClinicCertificate(TDM2& dm, const CertificatePasswordDecoder& decodePassword) {
  if (!dm.Database1.Connected() || !checkIfTableExists(dm.qryDiverse1, "KLINIKCERTIFIKAT")) return std::nullopt;
  const std::optional<int64_t> clinic = ClinicOfOrganisation(dm);
  if (!clinic) return std::nullopt;

  TNVAdoQuery& rows = dm.sources.QKLINIKCERTIFIKAT;
  // Closed first so the new clinic id is bound before the query opens again.
  rows.Close();
  rows.ParamByName("sKlinikid").SetAsInteger(*clinic);
  rows.Open();
  const DateTimeValue today = DatabaseToday(dm.clock());
  for (; !rows.Eof(); rows.Next()) {
    // A row starting after today or ending before it is skipped; both bounds are inclusive, so a
    // row ending today still counts.
    if (Ordered(rows.FieldByName("STARTDATUM").AsDateTime()) > Ordered(today) ||
        Ordered(rows.FieldByName("SLUTDATUM").AsDateTime()) < Ordered(today)) {
      continue;
    }
    try {
      const std::optional<std::string> password = decodePassword(rows.FieldByName("PASSWD").AsString());
      // Thrown so a bad PASSWD takes the same reporting path as a certificate that cannot be
      // opened.
      if (!password) throw CertificateError("its PASSWD is no encrypted password");
      return ClinicCertificate{rows.FieldByName("SERIENUMMER").AsString(),
                               CertificateStore::FromPkcs12(rows.FieldByName("CERTDATA").AsString(), *password)};
    } catch (const CertificateError& error) {
      dm.Log_Error(
          "Cannot use the certificate of clinic " + std::to_string(*clinic) + " in KLINIKCERTIFIKAT: " + error.what(),
          "GeneralError_");
      // The first valid row decides: when it fails, later rows are not tried.
      return std::nullopt;
    }
  }
  return std::nullopt;
}

bool WriteOrganisationCertificate(std::string_view orgnr, std::string_view serial) {
  const std::string wanted = CleanId(orgnr);
  // Slots that do not exist read as empty; an empty number must not claim one.
  if (wanted.empty()) return false;
  // Only the first slot with a matching number is written.
  for (int slot = 1; slot <= kCertificateSlots; ++slot) {
    if (CleanId(ReadOrgSetting(slot, "", "OrganisationsNr")) == wanted) {
      WriteSetting("\\Organisation\\OrgNr" + std::to_string(slot) + "\\Certifikat", "DefaultFKCertificate", serial);
      return true;
    }
  }
  return false;
}

}  // namespace vardbro
