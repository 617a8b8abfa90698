/*
 * Builds the SQL text, as vectors of lines, for the treatment-plan source queries: the
 * pre-assessment forms waiting to be sent and their therapies, the plan's occasion dates and
 * interval therapies, a plan therapy's price by plan date or by price period, the special-care
 * applications to send, and the price periods around a date. The form queries are unions of the
 * four FormParts entries, each rendered by AddFormPart. The price queries share PlanPriceHead, a
 * price join, AddPlanSubsidies and the clinic-first order. Parameters stay as :name placeholders
 * for the caller to bind.
 */
#include <array>
#include <string_view>

#include "db/sources/shared_blocks.h"
#include "db/sources/source_sql.h"

namespace vardbro::source_sql {

namespace {

using source_blocks::CodeCompare;

// The four parts of the pre-assessment form queries: every therapy of the
// plan without a tooth, then its teeth, its surfaces and its jaws. The jaw
// (KAKNR) is a number: the parts without one give 0, as SQL Server makes of
// an empty text beside a number, and a typed literal lets PostgreSQL unite
// them too.
struct FormPart {
  std::string_view toothColumns;  // TANDPOS, TANDNAMN, REGNR, YNR, TANDFROM
  std::string_view jawColumn;     // KAKNR
  // Appended to the base FROM list, so each non-empty value begins with a comma.
  std::string_view tables;
  // Appended after the closing nykod condition, so each begins with AND.
  std::vector<std::string_view> conditions;
};

// Built once and shared by FormsToSend and FormTreatments; the array order is the union order. The
// TANDFROM literal tells the parts apart: 1 for the toothless and tooth parts, 2 for surfaces, 0
// for jaws.
const std::array<FormPart, 4>& FormParts() {
  static const std::array<FormPart, 4> kParts{{
      {"0 AS TANDPOS, '' AS TANDNAMN, 0 AS REGNR, 0 AS YNR, 1 AS TANDFROM", "0 AS KAKNR", "", {}},
      {"TANDREG.TANDPOS, TANDREG.TANDNAMN, TANDREG.REGNR, 0 AS YNR, 1 AS TANDFROM",
       "0 AS KAKNR",
       ", TGREG, TANDREG, TANDREG1",
       {"AND TANDREG.TANDNR = TANDREG1.TANDNR", "AND TANDREG1.REGNR = TANDREG.REGNR", "AND TANDREG.REGNR = TGREG.REGNR",
        "AND TANDREG1.UNIKNR =TPTERAPI.UNIKNR", "AND TGREG.TYPNR = 9"}},
      {"TANDREG.TANDPOS, TANDREG.TANDNAMN, TANDREG.REGNR, YTOREG2.YNR, 2 AS TANDFROM",
       "0 AS KAKNR",
       ", TGREG, TANDREG, YTOREG2",
       {"AND TANDREG.TANDNR = YTOREG2.TANDNR", "AND YTOREG2.REGNR = TANDREG.REGNR", "AND TANDREG.REGNR = TGREG.REGNR",
        "AND YTOREG2.UNIKNR =TPTERAPI.UNIKNR", "AND TGREG.TYPNR = 9"}},
      {"0 AS TANDPOS, '' AS TANDNAMN, 0 AS REGNR, 0 AS YNR, 0 AS TANDFROM",
       "KAKREG1.KAKNR",
       ", KAKREG1",
       {"AND kakreg1.UNIKNR =TPTERAPI.UNIKNR"}},
  }};
  return kParts;
}

// One part of a form query. `planParameter` names the plan parameter of the
// part (the whole query for one plan) or is empty (every form); with it come
// the diagnosis and the head of clinic.
void AddFormPart(std::vector<std::string>& lines, const FormPart& part, std::string_view columns,
                 std::string_view planParameter) {
  // Without a plan the diagnosis and head-of-clinic tables are neither listed nor joined, so
  // FormsToSend's columns must not name them.
  const bool onePlan = !planParameter.empty();
  lines.push_back("select " + std::string(columns));
  // For one plan, diagnos and vardgivare1 are added to the FROM list; their join conditions follow
  // further down under the same test.
  lines.push_back(
      // A therapy's own visit only: joined on the plan alone, every therapy
      // would be listed once per visit of the plan.
      "from patfhp, kunder, trklinik, vardgivare, tpterapi left outer join TPTILLFALLE on "
      "tpterapi.terapiplannr=TPTILLFALLE.terapiplannr and tpterapi.tptillfallenr=TPTILLFALLE.tillfallenr" +
      std::string(onePlan ? ", diagnos, vardgivare as vardgivare1" : "") + std::string(part.tables));
  // Only signed forms are taken; together with the null skickatdatum below, that means signed and
  // unsent.
  lines.push_back("where patfhp.signerad='T' and");
  // Each part gets its own name (terapiplannr1 to terapiplannr4 from FormTreatments), so the plan
  // is bound once per part.
  if (onePlan) lines.push_back("patfhp.terapiplannr=:" + std::string(planParameter) + " and");
  lines.insert(lines.end(), {"patfhp.skickatdatum is null and", "patfhp.terapiplannr=tpterapi.terapiplannr and",
                             "patfhp.patientnr=kunder.patientnr and", "patfhp.trkliniknr=trklinik.kliniknr and",
                             "patfhp.specialist=vardgivare.vardgivarenr and"});
  if (onePlan)
    lines.insert(lines.end(),
                 {"tpterapi.diagnos=diagnos.uniknr and", "trklinik.vardgivarenr=vardgivare1.vardgivarenr and"});
  // This is the last base condition, written without a trailing "and"; the part's conditions
  // continue the WHERE with their own AND.
  lines.push_back("tpterapi.nykod='T'");
  lines.insert(lines.end(), part.conditions.begin(), part.conditions.end());
}

// The columns of a plan therapy's price and subsidy, and the plan tables
// they are read from.
std::vector<std::string> PlanPriceHead(bool withGroup) {
  // ISNULL prefers the own rule (EGET_) over the automatic subsidy, and LTERSATTNING prefers the
  // therapy's own LTBELOPP over both.
  std::vector<std::string> lines{
      "SELECT TPTERAPI.SUBVENTIONSNR, SUBVENTIONSKRAV.SUBVENTIONSNR AS SUBNR, EGET_KRAV.NAMN AS ENAMN, "
      "SUBVENTIONSKRAV.NAMN AS SUBNAMN,",
      "SUBVENTIONSBELOPP.BELOPP AS BELOPP_AUTO, EGET_BELOPP.BELOPP AS BELOPP_MAN, PRISPERIOD.TRKLINIK, "
      "TPTERAPI.UNIKNR,",
      "ISNULL(EGET_BELOPP.BELOPP, SUBVENTIONSBELOPP.BELOPP) AS BELOPP,",
      "ISNULL(TPTERAPI.LTBELOPP,ISNULL(EGET_BELOPP.LTBELOPP, SUBVENTIONSBELOPP.LTBELOPP)) AS LTERSATTNING,",
      "ISNULL(EGET_KRAV.SUBVENTIONSNR, SUBVENTIONSKRAV.SUBVENTIONSNR) AS SUBVENTIONSNR,",
      "ISNULL(EGET_KRAV.BERAKNINGSMODELL, SUBVENTIONSKRAV.BERAKNINGSMODELL) AS BERAKNINGSMODELL,",
      "ISNULL(EGET_KRAV.SUBVENTIONSTYP, SUBVENTIONSKRAV.SUBVENTIONSTYP) AS SUBVENTIONSTYP,",
      "TERAPIPRIS.REFERENSPRIS, TERAPIPRIS.PRIS AS KLINIKPRIS, TERAPIPRIS.ANTAL_MIN AS ANTALMIN,"};
  // withGroup is true only for PlanPriceByDate; the test reads ATGGRUPPNR from planPriceByDate.
  if (withGroup) lines.push_back("ATGTYPER.GRUPPNR AS ATGGRUPPNR,");
  // The FK_KOD line has no comma because it closes the select list before FROM.
  lines.insert(lines.end(), {"TERAPIPRIS.FK_KOD, PATREG.TRKLINIKNR AS KLINIKNR", "FROM TPTERAPI",
                             "JOIN TERAPIPLAN ON (TPTERAPI.TERAPIPLANNR = TERAPIPLAN.TERAPIPLANNR)",
                             "JOIN PATREG ON (TERAPIPLAN.REGNR = PATREG.LOPNR)",
                             "JOIN KUNDER ON (PATREG.PATIENTNR = KUNDER.PATIENTNR)"});
  return lines;
}

void AddPlanSubsidies(std::vector<std::string>& lines) {
  // The subsidy rules are matched on the therapy code and on the plan's patient type and subsidy
  // type; next comes the own subsidy named by the therapy's SUBVENTIONSNR.
  lines.push_back(source_blocks::SubsidyJoin("TPTERAPI.KOD", "TERAPIPLAN.PATIENTTYP", "TERAPIPLAN.SUBVENTIONSTYP", true,
                                             CodeCompare::Plain));
  lines.push_back(source_blocks::OwnSubsidyJoin("TPTERAPI.SUBVENTIONSNR", "TPTERAPI.KOD", CodeCompare::Plain));
}

// The clinic's period before the general one (NULL TRKLINIK last, as SQL
// Server sorts NULL in descending order).
constexpr std::string_view kClinicPeriodFirst =
    "ORDER BY CASE WHEN PRISPERIOD.TRKLINIK IS NULL THEN 1 ELSE 0 END, PRISPERIOD.TRKLINIK DESC";

}  // namespace

// Each part yields a row per therapy, tooth, surface or jaw; the GROUP BY leaves one row per form
// (plan, FKLOPNR, LOPNR).
std::vector<std::string> FormsToSend() {
  std::vector<std::string> lines;
  for (const FormPart& part : FormParts()) {
    // UNION goes between parts, never before the first.
    if (!lines.empty()) lines.push_back("UNION");
    AddFormPart(lines, part, "patfhp.terapiplannr,PATFHP.FKLOPNR, PATFHP.LOPNR", "");
  }
  lines.push_back("group by patfhp.terapiplannr,PATFHP.FKLOPNR, PATFHP.LOPNR");
  return lines;
}

// Rereads one form by plan and LOPNR, as in a row of FormsToSend.
std::vector<std::string> CurrentForm() {
  return {"SELECT * FROM PATFHP", "WHERE PATFHP.TERAPIPLANNR =:TERAPIPLANNR", "AND PATFHP.LOPNR =:LOPNR"};
}

std::vector<std::string> FormTreatments() {
  // The union is wrapped so that its order can name output columns and put a
  // NULL tooth position first on every server.
  std::vector<std::string> lines{"SELECT * FROM ("};
  // Counts the parts so that the plan parameters are numbered from 1 to 4.
  int number = 0;
  for (const FormPart& part : FormParts()) {
    if (number > 0) lines.push_back("UNION");
    const std::string columns =
        "patfhp.terapiplannr, tpterapi.uniknr, tpterapi.fkbelopp, kunder.patientnr, kunder.personnr, "
        "kunder.foreign_id, trklinik.levnr1, trklinik.orgnr, vardgivare.personnr as vardgivare, "
        "vardgivare1.personnr as klinikchef, tpterapi.kod, tpterapi.egetpris, tpterapi.ANTAL_MIN, "
        "diagnos.kod as diagnoskod, tpterapi.altkod, " +
        std::string(part.toothColumns) +
        ", tpterapi.nykod, TPTILLFALLE.DATUM, tpterapi.tandnr as tpttandnr, tpterapi.tandpos as tpttandpos, " +
        std::string(part.jawColumn) + ", trklinik.kliniknr";
    AddFormPart(lines, part, columns, "terapiplannr" + std::to_string(++number));
  }
  // The derived table needs an alias; the order then sorts by therapy, NULL tooth positions first,
  // then position and jaw.
  lines.insert(lines.end(),
               {") AS FHP1", "order by UNIKNR, CASE WHEN TANDPOS IS NULL THEN 0 ELSE 1 END, TANDPOS, KAKNR"});
  return lines;
}

// The left join gives an undated therapy a NULL date, so DISTINCT yields one NULL row beside the
// dated ones; plan 6001 in the fixture gives NULL and 2027-01-12.
std::vector<std::string> PlanVisitDates() {
  // Distinct dates, undated first as SQL Server sorts NULL.
  return {"SELECT DATUM FROM (",
          "SELECT DISTINCT TPTILLFALLE.DATUM",
          "FROM TERAPIPLAN, TRKLINIK LEFT JOIN VARDGIVARE AS VARDGIVARE1 ON TRKLINIK.VARDGIVARENR = "
          "VARDGIVARE1.VARDGIVARENR, VARDGIVARE, PATREG,",
          "TPTERAPI LEFT OUTER JOIN TPTILLFALLE ON TPTERAPI.TERAPIPLANNR = TPTILLFALLE.TERAPIPLANNR",
          "AND TPTERAPI.TPTILLFALLENR = TPTILLFALLE.TILLFALLENR, KUNDER",
          "WHERE TERAPIPLAN.TERAPIPLANNR =:terapiplannr1 AND TERAPIPLAN.REGNR =:regnr1 AND KUNDER.PATIENTNR "
          "=:patientnr1",
          "AND TERAPIPLAN.TERAPIPLANNR = TPTERAPI.TERAPIPLANNR AND TERAPIPLAN.REGNR = PATREG.LOPNR",
          "AND PATREG.PATIENTNR = KUNDER.PATIENTNR AND PATREG.TRKLINIKNR = TRKLINIK.KLINIKNR",
          "AND TERAPIPLAN.VARDGIVARENR = VARDGIVARE.VARDGIVARENR AND TPTERAPI.NYKOD = 'T'",
          ") AS PLANDATUM",
          "ORDER BY CASE WHEN DATUM IS NULL THEN 0 ELSE 1 END, DATUM"};
}

// The interval condition keeps therapies with no occasion date. PATFHPSTB is joined only on status
// 'A' rows, and a second alias T of TPTERAPI, tied by UNIKNR, gives DIAGNOS a left join inside the
// comma-separated FROM list.
std::vector<std::string> PlanVisitTreatments() {
  return {
      "SELECT TERAPIPLAN.TERAPIPLANNR, TERAPIPLAN.USED_STB_AMOUNT, TERAPIPLAN.IGNORE_ABOMANG, TERAPIPLAN.CHECKUSAGE, "
      "TERAPIPLAN.HIGHCOSTRESET, TERAPIPLAN.REGNR AS TERREGNR,",
      "TPTERAPI.UNIKNR, TPTERAPI.FKBELOPP, KUNDER.PATIENTNR, KUNDER.PERSONNR, FOREIGN_ID, LEVNR1, VARDGIVARE.PERSONNR "
      "AS VARDGIVARE, VARDGIVARE1.PERSONNR AS KLINIKCHEF,",
      "TPTERAPI.REFERRAL, TPTERAPI.KOD, TPTERAPI.EGETPRIS, TPTERAPI.ANTAL_MIN, DIAGNOS.KOD AS DIAGNOSKOD, "
      "TPTERAPI.ALTKOD,",
      source_blocks::TeethColumns() + ",",
      "TPTERAPI.NYKOD, TPTILLFALLE.DATUM, TERAPIPLAN.DATUM AS TERAPIPLANDATUM, BEHUPPG.STBKOD AS BEHSTBKOD, "
      "PATREG.LOPNR,",
      "TPTERAPI.TANDNR AS TPTTANDNR, TPTERAPI.TANDPOS AS TPTTANDPOS, KAKREG1.KAKNR, TILLFALLENR, TRKLINIK.ORGNR, "
      "TRKLINIK.KLINIKNR, PATFHPSTB.KOD AS STBKOD",
      "FROM TERAPIPLAN LEFT OUTER JOIN PATFHPSTB ON TERAPIPLAN.TERAPIPLANNR = PATFHPSTB.TERAPIPLANNR AND "
      "PATFHPSTB.ASTATUS = 'A',",
      "TRKLINIK LEFT JOIN VARDGIVARE AS VARDGIVARE1 ON TRKLINIK.VARDGIVARENR = VARDGIVARE1.VARDGIVARENR,",
      "VARDGIVARE, PATREG, BEHUPPG,",
      "TPTERAPI LEFT OUTER JOIN TPTILLFALLE ON TPTERAPI.TERAPIPLANNR = TPTILLFALLE.TERAPIPLANNR AND "
      "TPTERAPI.TPTILLFALLENR = TPTILLFALLE.TILLFALLENR",
      source_blocks::TeethJoins("TPTERAPI") + ",", "TPTERAPI T  LEFT OUTER JOIN DIAGNOS  ON T.DIAGNOS=DIAGNOS.UNIKNR,",
      "KUNDER",
      "WHERE TERAPIPLAN.TERAPIPLANNR=:terapiplannr1 AND TERAPIPLAN.REGNR=:regnr1 AND KUNDER.PATIENTNR=:patientnr1",
      "AND ((TPTILLFALLE.DATUM>=:DATUM11 AND TPTILLFALLE.DATUM<=:DATUM12) OR (TPTILLFALLE.DATUM IS NULL))",
      "AND TERAPIPLAN.TERAPIPLANNR=TPTERAPI.TERAPIPLANNR AND TPTERAPI.UNIKNR=T.UNIKNR",
      "AND TERAPIPLAN.REGNR=PATREG.LOPNR AND PATREG.PATIENTNR=KUNDER.PATIENTNR AND PATREG.LOPNR=BEHUPPG.BEHNR",
      "AND PATREG.TRKLINIKNR=TRKLINIK.KLINIKNR AND TERAPIPLAN.VARDGIVARENR=VARDGIVARE.VARDGIVARENR",
      "AND TPTERAPI.NYKOD='T'",
      // NULL tooth positions and diagnoses first, as SQL Server sorts them.
      "ORDER BY TPTERAPI.UNIKNR, CASE WHEN ISNULL(TANDREG.TANDPOS, TANDREGY.TANDPOS) IS NULL THEN 0 ELSE 1 END, "
      "TANDPOS, CASE WHEN DIAGNOS.KOD IS NULL THEN 0 ELSE 1 END, DIAGNOSKOD"};
}

// Prices at TERAPIPLAN.DATUM; in the test the plan's date gives 8200 whatever date the caller
// passes.
std::vector<std::string> PlanPriceByDate() {
  std::vector<std::string> lines = PlanPriceHead(true);
  lines.push_back(source_blocks::PriceJoin("TERAPIPLAN.DATUM", "'T'", "TPTERAPI.KOD", CodeCompare::Plain));
  AddPlanSubsidies(lines);
  lines.push_back("WHERE TPTERAPI.UNIKNR =:UNIKNR");
  lines.emplace_back(kClinicPeriodFirst);
  return lines;
}

// Prices in the period bound as :prisperiodnr instead of at the plan's date; the group column is
// not selected here.
std::vector<std::string> PlanPriceInPeriod() {
  std::vector<std::string> lines = PlanPriceHead(false);
  lines.push_back(source_blocks::AnyPeriodPriceJoin("TPTERAPI.KOD", CodeCompare::Plain));
  AddPlanSubsidies(lines);
  lines.push_back("WHERE TPTERAPI.UNIKNR =:UNIKNR AND PRISPERIOD.PRISPERIODNR =:prisperiodnr");
  lines.emplace_back(kClinicPeriodFirst);
  return lines;
}

// An application counts as signed when SIGNERAD is set, and that value is also joined as the
// signing care provider's number; SKICKAD must still be empty.
std::vector<std::string> StbApplicationsToSend() {
  return {
      "SELECT PATFHPSTB.FKLOPNR, PATFHPSTB.LOPNR, PATFHPSTB.TERAPIPLANNR, PATFHPSTB.KOD, KUNDER.PATIENTNR, "
      "KUNDER.PERSONNR, FOREIGN_ID, LEVNR1, ORGNR,",
      "VARDGIVARE.PERSONNR AS VARDGIVARE, VARDGIVARE1.PERSONNR AS KLINIKCHEF, TRKLINIK.KLINIKNR",
      "FROM PATFHPSTB, TERAPIPLAN, KUNDER, PATREG, TRKLINIK, VARDGIVARE, VARDGIVARE AS VARDGIVARE1",
      "WHERE NOT PATFHPSTB.SIGNERAD IS NULL AND",
      "PATFHPSTB.SKICKAD IS NULL AND",
      "PATFHPSTB.PATIENTNR=KUNDER.PATIENTNR AND",
      "PATFHPSTB.TERAPIPLANNR=TERAPIPLAN.TERAPIPLANNR AND",
      "TERAPIPLAN.REGNR=PATREG.LOPNR AND",
      "PATREG.TRKLINIKNR=TRKLINIK.KLINIKNR AND",
      "PATFHPSTB.SIGNERAD=VARDGIVARE.VARDGIVARENR AND",
      "TRKLINIK.VARDGIVARENR=VARDGIVARE1.VARDGIVARENR"};
}

// Lists active periods around a date: the clinic's own with INDEXNR 1 first, then the general ones
// with 2. datum1 to datum4 each need binding, and the comparisons are strict, so a period starting
// or ending on the date itself is not returned.
std::vector<std::string> PricePeriods() {
  return {"SELECT PRISPERIODNR, GILTIGFRAN, GILTIGTILL, KLINIK, 1 AS INDEXNR FROM PRISPERIOD, TRKLINIK",
          "WHERE GILTIGFRAN <:datum1 AND GILTIGTILL >:datum2",
          "AND PRISPERIOD.TRKLINIK = TRKLINIK.KLINIKNR AND PRISPERIOD.AKTIV = 'T'",
          "AND PRISPERIOD.TRKLINIK =:kliniknr",
          "UNION",
          "SELECT PRISPERIODNR, GILTIGFRAN, GILTIGTILL, '(Alla)' AS KLINIK, 2 AS INDEXNR FROM PRISPERIOD",
          "WHERE GILTIGFRAN <:datum3 AND GILTIGTILL >:datum4",
          "AND TRKLINIK IS NULL AND AKTIV = 'T'",
          "ORDER BY INDEXNR"};
}

}  // namespace vardbro::source_sql
