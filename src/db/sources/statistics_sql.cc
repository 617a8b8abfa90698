/*
 * Builds the text of the statistical-visit queries as lists of lines, taking the shared joins,
 * price join, tooth joins and diagnosis join from shared blocks. Parameters written with a colon,
 * such as :lopnr, are bound by the code that opens the query.
 */
#include <iterator>

#include "db/sources/shared_blocks.h"
#include "db/sources/source_sql.h"

namespace vardbro::source_sql {

std::vector<std::string> RegistrationTreatments() {
  using source_blocks::CodeCompare;
  // ISNULL gives diagnoskod '0000' when no diagnosis joins. It gives EULAND 'T' when the patient
  // has no country row, so IsYes reads such a patient as from the EU.
  std::vector<std::string> lines{
      "SELECT terapi.uniknr,terapi.claimid,kunder.kon,kunder.patientnr,kunder.personnr,foreign_id,levnr1,"
      "vardgivare.personnr as vardgivare,",
      "Vardgivare.personnr as klinikchef,terapi.kod, ISNULL(diagnos.kod, '0000') as diagnoskod,terapi.altkod,",
      std::string(source_blocks::kToothColumns) + ", FK_KOD, YTOREG2.YNR, 2 AS TANDFROM,",
      "terapi.nykod,terapi.DATUM,terapi.tandnr as tpttandnr,terapi.tandpos as tpttandpos,",
      "KAKREG1.KAKNR,patreg.regdatum",
      ", TRKLINIK.KLINIKNR, TRKLINIK.ORGNR, ISNULL(LAND.EU_EESLAND, 'T') AS EULAND"};
  // The lines are used in sequence, so order matters: select list, then the performed-treatment
  // joins, then the LAND, price, tooth and diagnosis joins, then WHERE and ORDER BY.
  lines.insert(lines.end(), std::begin(source_blocks::kPerformedTreatmentJoins),
               std::end(source_blocks::kPerformedTreatmentJoins));
  // WHERE keeps treatments whose STRUKEN is 'F' or NULL. ORDER BY TERAPI.UNIKNR fixes the
  // treatment order that ReadStatisticalVisit reads in.
  lines.insert(
      lines.end(),
      {"LEFT JOIN LAND ON (KUNDER.LAND = LAND.LOPNR)",
       source_blocks::PriceJoin("TERAPI.DATUM", "TERAPI.NYKOD", "TERAPI.KOD", CodeCompare::DatabaseDefault),
       source_blocks::TeethJoins("TERAPI"), std::string(source_blocks::kDiagnosisJoin),
       "WHERE PATREG.LOPNR =:lopnr AND (TERAPI.STRUKEN = 'F' OR TERAPI.STRUKEN IS NULL)", "ORDER BY TERAPI.UNIKNR"});
  return lines;
}

// A registration is pending when its treatment is finished (AVSLBEH set), its decision is approved
// (FBGODKAND 'T') and not yet sent (SKICKADTILLFK NULL), and its cause has FK_STB type 2 or 3. The
// joins are written in WHERE over a comma-separated FROM.
std::vector<std::string> UnsentStbStatistics() {
  return {
      "SELECT PATFHBSTBAVSEENDE.KOD, KUNDER.PATIENTNR, PATREG.LOPNR, TERAPIPLAN.TERAPIPLANNR, PATFHB.LOPNR AS "
      "PATFHBLOPNR FROM",
      "KUNDER, PATFHBSTBAVSEENDE, TERAPIPLAN, PATFHB, BEHUPPG, PATREG",
      "WHERE KUNDER.PATIENTNR = PATREG.PATIENTNR AND",
      "PATREG.LOPNR = BEHUPPG.BEHNR AND",
      "TERAPIPLAN.REGNR = PATREG.LOPNR AND",
      "PATFHB.REGNR = TERAPIPLAN.TERAPIPLANNR AND",
      "PATFHBSTBAVSEENDE.PATFHBLOPNR = PATFHB.LOPNR",
      "AND NOT BEHUPPG.AVSLBEH IS NULL",
      "AND PATFHBSTBAVSEENDE.KOD IN (SELECT KOD FROM FK_STB WHERE TYP IN (2,3))",
      "AND PATFHB.SKICKADTILLFK IS NULL",
      "AND PATFHB.FBGODKAND = 'T'"};
}

// Selects every PATFHB column for one row keyed by LOPNR, REGNR and PATIENTNR. UnsentStbStatistics
// joins PATFHB.REGNR to the plan number.
std::vector<std::string> StatisticsVisit() {
  return {"select *  from  PATFHB", "where", "LOPNR =:lopnr AND REGNR =:terapiplannr AND PATIENTNR =:patientnr"};
}

}  // namespace vardbro::source_sql
