#pragma once

#include <string>
#include <string_view>

// Pieces that the long claim source statements share: the teeth registered
// for a therapy, the price of a therapy code in the period that covers a date,
// the subsidy rules that apply to it, and the joins of a performed treatment
// or a basket. Each piece is statement text; the arguments are the column
// expressions it is written for.
namespace vardbro::source_blocks {

// How therapy codes are compared. The basket and statistics statements compare
// them in the database's collation on both sides, so that a code column with
// a collation of its own still matches.
enum class CodeCompare { Plain, DatabaseDefault };

// One row per tooth, surface or jaw registered for the therapy row `row`
// (one row with NULLs when it has none): LEFT JOINs of TANDREG1/TANDREG,
// YTOREG2/YTOREG/TANDREG TANDREGY and KAKREG1.
std::string TeethJoins(std::string_view row);
// TANDPOS, TANDNAMN and REGNR of the tooth, from the tooth or the surface
// registration.
inline constexpr std::string_view kToothColumns =
    "ISNULL(TANDREG.TANDPOS, TANDREGY.TANDPOS) AS TANDPOS, ISNULL(TANDREG.TANDNAMN, TANDREGY.TANDNAMN) AS TANDNAMN, "
    "ISNULL(TANDREG.REGNR, TANDREGY.REGNR) AS REGNR";
// The tooth columns, YNR and TANDFROM (KAKNR is placed by each statement).
std::string TeethColumns();

// PRISPERIOD, TERAPIPRIS and ATGTYPER of the active period that covers `date`
// (both ends included) for the price list `listFlag` and the therapy `code`:
// the clinic's own period (PATREG.TRKLINIKNR) when it has one, otherwise the
// general one.
std::string PriceJoin(std::string_view date, std::string_view listFlag, std::string_view code, CodeCompare compare);
// The head of PriceJoin up to its ON, for statements that choose the period
// their own way.
inline constexpr std::string_view kPriceTables =
    "LEFT JOIN (PRISPERIOD JOIN TERAPIPRIS ON (PRISPERIOD.PRISPERIODNR = TERAPIPRIS.PRISPERIODNR) "
    "LEFT JOIN ATGTYPER ON (TERAPIPRIS.KARENSGRUNDAD = ATGTYPER.ATGTYPLOPNR))";
// PRISPERIOD and TERAPIPRIS of every period for `code`: the caller names the
// period in its WHERE.
std::string AnyPeriodPriceJoin(std::string_view code, CodeCompare compare);

// SUBVENTIONSKRAV and SUBVENTIONSBELOPP of the joined period that apply to
// `code` for the patient type and subsidy type and the patient's age (by
// year of birth); with `raisedSubsidyFromPlan`, only the rules whose raised
// flag matches TERAPIPLAN.HKGODKAND.
std::string SubsidyJoin(std::string_view code, std::string_view patientType, std::string_view subsidyType,
                        bool raisedSubsidyFromPlan, CodeCompare compare);
// The row's own subsidy rule `ownSubsidy` as EGET_KRAV and EGET_BELOPP, for
// `code` in the joined period.
std::string OwnSubsidyJoin(std::string_view ownSubsidy, std::string_view code, CodeCompare compare);

// "a = b", or with both sides in the database's collation.
std::string CodesEqual(std::string_view left, std::string_view right, CodeCompare compare);

// FROM TERAPI with its registration, provider, treatment record, clinic and
// patient, one join a line.
inline constexpr std::string_view kPerformedTreatmentJoins[] = {
    "FROM       TERAPI",
    "JOIN PATREG ON (TERAPI.REGNR = PATREG.LOPNR)",
    "JOIN VARDGIVARE ON (TERAPI.VARDGIVARE = VARDGIVARE.VARDGIVARENR)",
    "JOIN BEHUPPG ON (BEHUPPG.BEHNR = PATREG.LOPNR)",
    "JOIN TRKLINIK ON (PATREG.TRKLINIKNR = TRKLINIK.KLINIKNR)",
    "JOIN KUNDER ON (PATREG.PATIENTNR = KUNDER.PATIENTNR)",
};
inline constexpr std::string_view kDiagnosisJoin = "LEFT JOIN DIAGNOS ON TERAPI.DIAGNOS = DIAGNOS.UNIKNR";

// The basket's events whose voucher is not cancelled, and the basket.
inline constexpr std::string_view kBasketJoins[] = {
    "JOIN (M_HANDELSE JOIN M_VERIFIKATION ON M_HANDELSE.VERIFIKATIONNR = M_VERIFIKATION.VERIFIKATIONNR AND "
    "M_VERIFIKATION.MAKULERAD IS NULL",
    "JOIN M_KUNDKORG ON M_HANDELSE.KUNDKORGNR = M_KUNDKORG.KUNDKORGNR) ON TERAPI.UNIKNR = M_HANDELSE.TERAPINR",
};
// The treatments of basket :kundkorgnr that are not struck out.
inline constexpr std::string_view kBasketCondition =
    "WHERE M_KUNDKORG.KUNDKORGNR =:kundkorgnr AND (TERAPI.STRUKEN = 'F' OR TERAPI.STRUKEN IS NULL)";
inline constexpr std::string_view kBasketOrder = "ORDER BY TERAPI.UNIKNR";

}  // namespace vardbro::source_blocks
