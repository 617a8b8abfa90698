/*
 * Returns the SQL text of the module's source queries as lists of lines. Named parameters are
 * written as :name, and callers set them before opening. ClinicHeadsOfOrganisation appends one
 * condition to ClinicHeads, so the two share their columns and their active-clinic rule.
 */
#include "db/sources/source_sql.h"

namespace vardbro::source_sql {

std::vector<std::string> Patient() {
  return {"SELECT PERSONNR,FOREIGN_ID,KOD,FODELSEDAG,F_RNAMN,EFTERNAMN", "FROM",
          "KUNDER left outer join LAND on KUNDER.LAND=LAND.LOPNR", "WHERE PATIENTNR=:PATIENTNR"};
}

std::vector<std::string> ToothCounts() {
  return {"select  PATIENTNR,DATUM,TOTALANTAL,OBEHANDLADE  from antaltander", "WHERE", "PATIENTNR=:PATIENTNR",
          "ORDER BY PATIENTNR,DATUM"};
}

std::vector<std::string> BookedPatients() {
  // Selects status 1 bookings on :datum, joined to the patient where the booking number equals the
  // patient number. A patient booked several times appears once per booking.
  return {"select patientnr from tb,kunder ", "where datum=:datum", " and", "status=1 and", "boklopnr=patientnr"};
}

std::vector<std::string> AgencyClinics() {
  return {"select distinct(LEVNR1), TRKLINIK.KLINIKNR, ORGNR,personnr from TRKLINIK,vardgivare",
          "where LEVNR1 <> '' and TRKLINIK.vardgivarenr=vardgivare.vardgivarenr"};
}

std::vector<std::string> ClinicHeads() {
  return {"select PERSONNR, ORGNR, LEVNR1 from TRKLINIK,VARDGIVARE", "where",
          "TRKLINIK.VARDGIVARENR = VARDGIVARE.VARDGIVARENR", "AND (TRKLINIK.AKTIV <> 'F' OR TRKLINIK.AKTIV IS NULL)"};
}

std::vector<std::string> ClinicHeadsOfOrganisation() {
  std::vector<std::string> lines = ClinicHeads();
  lines.push_back("AND TRKLINIK.ORGNR =:orgnr");
  return lines;
}

std::vector<std::string> ClinicHeadOfClinic() {
  // The LEFT JOIN keeps a clinic whose provider row is missing, with PERSONNR then NULL.
  return {
      "SELECT KLINIK, PERSONNR, ORGNR, LEVNR1 FROM TRKLINIK LEFT JOIN VARDGIVARE ON TRKLINIK.VARDGIVARENR = "
      "VARDGIVARE.VARDGIVARENR",
      "WHERE", "(TRKLINIK.AKTIV <> 'F' OR TRKLINIK.AKTIV IS NULL)", "AND TRKLINIK.KLINIKNR =:kliniknr"};
}

std::vector<std::string> ClinicCertificate() { return {"SELECT * FROM KLINIKCERTIFIKAT WHERE KLINIKNR = :sKlinikid"}; }

std::vector<std::string> FKKOPPLINGARTerapiKod() {
  return {
      "SELECT TERAPIKOD FROM FKKOPPLINGAR WHERE PRISPERIODNR = :prisperiodnr AND DIAGNOSKOD = :diagnoskod AND "
      "ALTERNATIVKOD LIKE :alternativkod"};
}

std::vector<std::string> ICD10TerapiKandidater() {
  return {"SELECT TERAPIKOD, DIAGNOSKOD FROM ICD10TERAPI WHERE ALTERNATIVKOD LIKE :alternativkod"};
}

}  // namespace vardbro::source_sql
