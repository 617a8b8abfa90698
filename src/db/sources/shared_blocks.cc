/*
 * Builds SQL fragments as strings by pasting the caller's column expressions and parameters
 * straight into the text, so each argument must already be valid SQL where it lands. PriceJoin
 * starts from kPriceTables, and every price and subsidy join compares codes through CodesEqual.
 * SubsidyJoin and OwnSubsidyJoin refer to PRISPERIOD, so a statement must join a price period
 * before them.
 */
#include "db/sources/shared_blocks.h"

namespace vardbro::source_blocks {

namespace {

std::string Text(std::string_view piece) { return std::string(piece); }

}  // namespace

std::string CodesEqual(std::string_view left, std::string_view right, CodeCompare compare) {
  // For example, ("A.KOD", ":kod", DatabaseDefault) gives "A.KOD COLLATE DATABASE_DEFAULT= :kod
  // COLLATE DATABASE_DEFAULT".
  if (compare == CodeCompare::Plain) return Text(left) + " = " + Text(right);
  return Text(left) + " COLLATE DATABASE_DEFAULT= " + Text(right) + " COLLATE DATABASE_DEFAULT";
}

std::string TeethJoins(std::string_view row) {
  // The therapy row's UNIKNR is the key of all three LEFT JOINs below.
  const std::string unique = Text(row) + ".UNIKNR";
  return "LEFT JOIN (TANDREG1 JOIN TANDREG ON TANDREG1.REGNR = TANDREG.REGNR AND TANDREG1.TANDNR = TANDREG.TANDNR) "
         "ON TANDREG1.UNIKNR = " +
         unique +
         " LEFT JOIN (YTOREG2 JOIN YTOREG ON YTOREG2.REGNR = YTOREG.REGNR AND YTOREG2.TANDNR = YTOREG.TANDNR AND "
         "YTOREG2.YNR = YTOREG.YNR JOIN TANDREG TANDREGY ON YTOREG.REGNR = TANDREGY.REGNR AND YTOREG.TANDNR = "
         "TANDREGY.TANDNR) ON YTOREG2.UNIKNR = " +
         unique + " LEFT JOIN KAKREG1 ON KAKREG1.UNIKNR = " + unique;
}

// TANDFROM is the constant 2 on every row.
std::string TeethColumns() { return Text(kToothColumns) + ", YTOREG2.YNR, 2 AS TANDFROM"; }

std::string PriceJoin(std::string_view date, std::string_view listFlag, std::string_view code, CodeCompare compare) {
  const std::string d(date);
  const std::string flag(listFlag);
  // The subquery gives the clinic's own TRKLINIK when it has an active period covering the date on
  // this list, and NULL otherwise. Both sides go through ISNULL(..., 0), so a general period
  // (TRKLINIK NULL) matches only when the clinic has none. With date ":datum" the tests read
  // ":datum <= GILTIGTILL AND :datum >= GILTIGFRAN", so both ends are included.
  return Text(kPriceTables) +
         " ON ISNULL(PRISPERIOD.TRKLINIK, 0) = ISNULL( (SELECT TRKLINIK FROM PRISPERIOD WHERE TRKLINIK = "
         "PATREG.TRKLINIKNR AND AKTIV = 'T' AND " +
         d + " <= PRISPERIOD.GILTIGTILL AND " + d + " >= PRISPERIOD.GILTIGFRAN AND PRISPERIOD.NYPRISLISTA = " + flag +
         "), 0) AND " + d + " <= PRISPERIOD.GILTIGTILL AND " + d +
         " >= PRISPERIOD.GILTIGFRAN AND (PRISPERIOD.AKTIV = 'T') AND (PRISPERIOD.NYPRISLISTA = " + flag + ") AND " +
         CodesEqual("TERAPIPRIS.TERAPIKOD", code, compare);
}

std::string AnyPeriodPriceJoin(std::string_view code, CodeCompare compare) {
  // There is no date, flag or active condition, so every period's price row for the code joins.
  return "LEFT JOIN (PRISPERIOD JOIN TERAPIPRIS ON (PRISPERIOD.PRISPERIODNR = TERAPIPRIS.PRISPERIODNR)) ON " +
         CodesEqual("TERAPIPRIS.TERAPIKOD", code, compare);
}

std::string SubsidyJoin(std::string_view code, std::string_view patientType, std::string_view subsidyType,
                        bool raisedSubsidyFromPlan, CodeCompare compare) {
  const std::string ptype(patientType);
  const std::string stype(subsidyType);
  // A NULL on the rule side, or a NULL patient or subsidy type from the caller, matches anything.
  // Age limits compare birth year plus ALDERFRAN or ALDERTILL with the current year. For example,
  // someone born in 2010 under ALDERTILL 19 qualifies while the year is at most 2029.
  return "LEFT JOIN (SUBVENTIONSKRAV JOIN SUBVENTIONSBELOPP ON (SUBVENTIONSBELOPP.SUBVENTIONSNR = "
         "SUBVENTIONSKRAV.SUBVENTIONSNR)) ON (" +
         CodesEqual(code, "SUBVENTIONSBELOPP.TERAPIKOD", compare) +
         " AND SUBVENTIONSBELOPP.PRISPERIODNR = PRISPERIOD.PRISPERIODNR AND (" + ptype +
         " = SUBVENTIONSKRAV.PATIENTTYP OR SUBVENTIONSKRAV.PATIENTTYP IS NULL OR " + ptype +
         " IS NULL) AND (YEAR(KUNDER.FODELSEDAG) IS NULL OR YEAR(KUNDER.FODELSEDAG) + SUBVENTIONSKRAV.ALDERTILL >= "
         "year(getdate()) OR SUBVENTIONSKRAV.ALDERTILL IS NULL) AND (YEAR(KUNDER.FODELSEDAG) IS NULL OR "
         "YEAR(KUNDER.FODELSEDAG) + SUBVENTIONSKRAV.ALDERFRAN <= year(getdate()) OR SUBVENTIONSKRAV.ALDERFRAN IS NULL) "
         "AND " +
         (raisedSubsidyFromPlan
              ? std::string("(CASE SUBVENTIONSKRAV.FORHOJDERS WHEN 1 THEN 'T' ELSE 'F' END)= TERAPIPLAN.HKGODKAND AND ")
              : std::string()) +
         "(SUBVENTIONSKRAV.SUBVENTIONSTYP = " + stype + " OR SUBVENTIONSKRAV.SUBVENTIONSTYP IS NULL OR " + stype +
         " IS NULL))";
}

std::string OwnSubsidyJoin(std::string_view ownSubsidy, std::string_view code, CodeCompare compare) {
  // The EGET_KRAV and EGET_BELOPP aliases let this join sit beside SubsidyJoin's SUBVENTIONSKRAV
  // and SUBVENTIONSBELOPP in one statement.
  return "LEFT JOIN (SUBVENTIONSKRAV EGET_KRAV JOIN SUBVENTIONSBELOPP EGET_BELOPP ON (EGET_KRAV.SUBVENTIONSNR = "
         "EGET_BELOPP.SUBVENTIONSNR)) ON (EGET_KRAV.SUBVENTIONSNR = " +
         Text(ownSubsidy) + " AND " + CodesEqual("EGET_BELOPP.TERAPIKOD", code, compare) +
         " AND PRISPERIOD.PRISPERIODNR = EGET_BELOPP.PRISPERIODNR) AND EGET_BELOPP.PRISPERIODNR = "
         "PRISPERIOD.PRISPERIODNR";
}

}  // namespace vardbro::source_blocks
