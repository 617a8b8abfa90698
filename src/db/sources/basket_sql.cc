/*
 * Builds the SQL of the basket queries as lists of lines, assembled from shared blocks in a fixed
 * order: select columns, treatment and basket joins, one price join, subsidy joins, then optional
 * teeth joins, the diagnosis join, the basket condition and the order. BasketShape decides which
 * optional column groups AddColumns emits. BasketByDate, BasketOldPriceList and BasketInPeriod
 * differ only in that shape, in the price join and in an extra condition. Only BasketInPeriod adds
 * a condition, and with it the :prisperiodnr parameter. BasketDateAndClinic and BasketReversal are
 * fixed statements bound by :kundkorgnr alone.
 */
#include <iterator>
#include <string_view>

#include "db/sources/shared_blocks.h"
#include "db/sources/source_sql.h"

namespace vardbro::source_sql {

namespace {

using source_blocks::CodeCompare;

// What a basket statement selects beyond the common columns.
struct BasketShape {
  bool registration;  // PATREG.LOPNR, BEHUPPG.STBKOD
  bool teeth;         // the teeth columns and KAKNR
  bool voucherStb;    // USED_STB_AMOUNT, IGNORE_ABOMANG, REFERRAL
};

// The select list is split over several lines. Each fragment up to regdatum ends in a comma, so an
// optional group can be dropped without leaving a gap. The last two lines switch to a leading
// comma, so the list ends after SUBNAMN or after the voucher columns with no trailing comma. A new
// optional group must keep this pattern.
void AddColumns(std::vector<std::string>& lines, const BasketShape& shape) {
  lines.push_back(
      "SELECT M_VERIFIKATION.VERIFIKATIONNR,terapi.uniknr,terapi.claimid,kunder.patientnr,kunder.personnr,foreign_id,"
      "levnr1,vardgivare.personnr as vardgivare,");
  lines.push_back(std::string("Vardgivare.personnr as klinikchef,terapi.kod,diagnos.kod as diagnoskod,terapi.altkod,") +
                  (shape.registration ? "PATREG.LOPNR, BEHUPPG.STBKOD," : ""));
  // Each builder passes the same teeth flag here and to AddTeethDiagnosisAndOrder, so these
  // columns appear only in statements that also add TeethJoins.
  if (shape.teeth) lines.push_back(source_blocks::TeethColumns() + ",");
  lines.push_back(std::string("terapi.nykod,terapi.DATUM,terapi.tandnr as tpttandnr,terapi.tandpos as tpttandpos,") +
                  (shape.teeth ? " KAKREG1.KAKNR," : "") + "patreg.regdatum,");
  lines.push_back(
      "fk_kod,APRIS,ANTAL,grundbelopp,CHECKUSAGE,HIGHCOSTRESET, M_KUNDKORG.KUNDKORGNR,M_KUNDKORG.LATEREASON, "
      "ISNULL(EGET_KRAV.NAMN, SUBVENTIONSKRAV.NAMN) AS SUBNAMN");
  lines.push_back(
      std::string(", TRKLINIK.KLINIKNR, TRKLINIK.ORGNR") +
      (shape.voucherStb ? ", M_VERIFIKATION.USED_STB_AMOUNT,M_VERIFIKATION.IGNORE_ABOMANG, TERAPI.REFERRAL" : ""));
}

// The performed-treatment joins go in before the basket joins, and both block arrays are copied
// whole in their own order.
void AddTreatmentAndBasket(std::vector<std::string>& lines) {
  lines.insert(lines.end(), std::begin(source_blocks::kPerformedTreatmentJoins),
               std::end(source_blocks::kPerformedTreatmentJoins));
  lines.insert(lines.end(), std::begin(source_blocks::kBasketJoins), std::end(source_blocks::kBasketJoins));
}

// Both subsidy joins match on TERAPI.KOD in the database's default collation, the same comparison
// the price joins use. Codes therefore match across joins whatever their letter case.
void AddSubsidies(std::vector<std::string>& lines) {
  lines.push_back(source_blocks::SubsidyJoin("TERAPI.KOD", "BEHUPPG.PATIENTTYP", "BEHUPPG.SUBVENTIONSTYP", false,
                                             CodeCompare::DatabaseDefault));
  lines.push_back(source_blocks::OwnSubsidyJoin("TERAPI.SUBVENTIONSNR", "TERAPI.KOD", CodeCompare::DatabaseDefault));
}

// extraCondition is glued directly onto the basket condition on the same line. It must therefore
// start with its own space and AND, as BasketInPeriod's does. An empty string adds nothing.
void AddTeethDiagnosisAndOrder(std::vector<std::string>& lines, bool teeth, std::string_view extraCondition) {
  if (teeth) lines.push_back(source_blocks::TeethJoins("TERAPI"));
  lines.emplace_back(source_blocks::kDiagnosisJoin);
  lines.push_back(std::string(source_blocks::kBasketCondition) + std::string(extraCondition));
  lines.emplace_back(source_blocks::kBasketOrder);
}

}  // namespace

// Prices by the treatment's own date (TERAPI.DATUM), with all three optional column groups. The
// basket tests read this statement when no period mappings exist.
std::vector<std::string> BasketByDate() {
  std::vector<std::string> lines;
  AddColumns(lines, {.registration = true, .teeth = true, .voucherStb = true});
  AddTreatmentAndBasket(lines);
  lines.push_back(source_blocks::PriceJoin("TERAPI.DATUM", "TERAPI.NYKOD", "TERAPI.KOD", CodeCompare::DatabaseDefault));
  AddSubsidies(lines);
  AddTeethDiagnosisAndOrder(lines, true, "");
  return lines;
}

// The registration columns and the voucher STB columns are left out here, so callers of this
// statement must not read LOPNR, STBKOD, USED_STB_AMOUNT, IGNORE_ABOMANG or REFERRAL.
std::vector<std::string> BasketOldPriceList() {
  std::vector<std::string> lines;
  AddColumns(lines, {.registration = false, .teeth = true, .voucherStb = false});
  AddTreatmentAndBasket(lines);
  // The period of the registration date: the clinic's own when it has one,
  // else the general one — never both, or every treatment would be claimed
  // once per period.
  lines.push_back(
      source_blocks::PriceJoin("PATREG.REGDATUM", "TERAPI.NYKOD", "TERAPI.KOD", CodeCompare::DatabaseDefault));
  AddSubsidies(lines);
  AddTeethDiagnosisAndOrder(lines, true, "");
  return lines;
}

// No teeth columns or joins here. The price comes from a join across periods, narrowed to one
// period by the :prisperiodnr condition, so the caller must set that parameter before opening.
std::vector<std::string> BasketInPeriod() {
  std::vector<std::string> lines;
  AddColumns(lines, {.registration = true, .teeth = false, .voucherStb = true});
  AddTreatmentAndBasket(lines);
  lines.push_back(source_blocks::AnyPeriodPriceJoin("TERAPI.KOD", CodeCompare::DatabaseDefault));
  AddSubsidies(lines);
  AddTeethDiagnosisAndOrder(lines, false, " AND PRISPERIOD.PRISPERIODNR =:prisperiodnr");
  return lines;
}

// Gives one row per treatment of the basket, with its date and its registration's clinic. Callers
// choose which row gives the basket's period.
std::vector<std::string> BasketDateAndClinic() {
  return {"SELECT TERAPI.DATUM, PATREG.TRKLINIKNR", "FROM TERAPI, PATREG, M_HANDELSE",
          "WHERE M_HANDELSE.KUNDKORGNR =:kundkorgnr", "AND M_HANDELSE.TERAPINR = TERAPI.UNIKNR",
          "AND PATREG.LOPNR = TERAPI.REGNR"};
}

// The join through M_HANDELSE yields one row per event of the basket, each with the same basket
// claim id and the clinic of that event.
std::vector<std::string> BasketReversal() {
  return {"SELECT TRKLINIK.LEVNR1, TRKLINIK.KLINIKNR, M_KUNDKORG.CLAIMID, M_KUNDKORG.REV_CLAIM_SKICKADDATUM",
          "FROM M_KUNDKORG, TRKLINIK, M_HANDELSE", "WHERE M_KUNDKORG.KUNDKORGNR =:kundkorgnr",
          "AND M_KUNDKORG.KUNDKORGNR = M_HANDELSE.KUNDKORGNR", "AND M_HANDELSE.KLINIKNR = TRKLINIK.KLINIKNR"};
}

}  // namespace vardbro::source_sql
