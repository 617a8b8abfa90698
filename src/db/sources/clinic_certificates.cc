/*
 * Finds the clinic number that belongs to the command's organisation number, then reads that
 * clinic's certificate rows into plain structs. The clinic lookup opens its own local query on
 * database1. The certificate read reuses the module's shared clinicCertificate query and leaves it
 * closed afterwards.
 */
#include "db/sources/clinic_certificates.h"

namespace vardbro {

namespace {

// The statement of the data module's clinic list (clinics with an FK clinic id).
const std::vector<std::string> kClinicList = {
    "select distinct(LEVNR1), TRKLINIK.KLINIKNR, ORGNR,personnr from TRKLINIK,vardgivare",
    "where LEVNR1 <> '' and TRKLINIK.vardgivarenr=vardgivare.vardgivarenr"};

}  // namespace

std::optional<int64_t> ReadClinicOfOrganisation(DataModule& dm) {
  SqlQuery clinics(dm.database1, kClinicList);
  clinics.Open();
  // When no row has this ORGNR, the caller gets nothing instead of a clinic number.
  if (!clinics.Locate("ORGNR", {FieldValue::Text(dm.Context().organisationNumber)})) return std::nullopt;
  return clinics.FieldByName("KLINIKNR").AsInteger();
}

std::vector<ClinicCertificateRow> ReadClinicCertificates(DataModule& dm, int64_t clinic) {
  SqlQuery& rows = dm.sources.clinicCertificate;
  // The query is closed first so that the new clinic number takes effect when it reopens, even if
  // an earlier caller left it open.
  rows.Close();
  rows.ParamByName("sKlinikid").SetAsInteger(clinic);
  rows.Open();
  std::vector<ClinicCertificateRow> certificates;
  for (; !rows.Eof(); rows.Next()) {
    certificates.push_back({rows.FieldByName("STARTDATUM").AsDateTime(), rows.FieldByName("SLUTDATUM").AsDateTime(),
                            rows.FieldByName("PASSWD").AsString(), rows.FieldByName("SERIENUMMER").AsString(),
                            rows.FieldByName("CERTDATA").AsString()});
  }
  rows.Close();
  return certificates;
}

}  // namespace vardbro
