/*
 * Finds the therapy code for a diagnosis code and an FK code, running on dm.probeQuery. When
 * dm.periodMappingsExist it uses the price-period mapping; otherwise it scans the general mapping
 * in code. CanonicalWholeNumber gives each diagnosis code one spelling, so general rows can be
 * compared with the wanted code as numbers.
 */
#include "db/sources/therapy_codes.h"

#include <algorithm>

#include "db/sources/price_periods.h"
#include "db/sources/source_sql.h"
#include "util/text.h"

namespace vardbro {

std::optional<std::string> CanonicalWholeNumber(std::string_view text) {
  std::string_view number = Trim(text);
  bool negative = false;
  if (!number.empty() && (number.front() == '+' || number.front() == '-')) {
    negative = number.front() == '-';
    number.remove_prefix(1);
  }
  // Rejects empty text, a bare sign and any character that is not a digit, so '4.5', '1 2' and
  // 'K02' give nullopt.
  if (number.empty() || !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // Strips leading zeros. For all zeros, find_first_not_of gives npos, which is clamped to size,
  // so '000' empties and gives '0'. '-007' gives '-7', and '-0' gives '0' without a sign.
  number.remove_prefix(std::min(number.find_first_not_of('0'), number.size()));
  if (number.empty()) return "0";
  return (negative ? "-" : "") + std::string(number);
}

std::string GetICD10TerapiKod(DataModule& dm, std::string_view diagnosisCode, std::string_view fkCode,
                              const DateTimeValue& datum, int32_t trklinik) {
  SqlQuery& query = dm.probeQuery;
  // Wrapping the FK code in % lets the bound value match anywhere inside ALTERNATIVKOD.
  const std::string anywhere = "%" + std::string(fkCode) + "%";
  if (dm.periodMappingsExist) {
    const int32_t period = PrisperiodForDate(dm, trklinik, datum);
    query.SetSQL(source_sql::FKKOPPLINGARTerapiKod());
    query.ParamByName("prisperiodnr").SetAsInteger(period);
    query.ParamByName("diagnoskod").SetAsString(std::string(diagnosisCode));
    query.ParamByName("alternativkod").SetAsString(anywhere);
    query.Open();
    // Only the first row's TERAPIKOD is used.
    return query.FieldByName("TERAPIKOD").AsString();
  }
  const std::optional<std::string> diagnosis = CanonicalWholeNumber(diagnosisCode);
  // A diagnosis that is not a whole number returns empty without running any query.
  if (!diagnosis) return "";
  query.SetSQL(source_sql::ICD10TerapiKandidater());
  query.ParamByName("alternativkod").SetAsString(anywhere);
  query.Open();
  // Rows are scanned in query order, and the first whose code canonicalises to an equal value
  // wins. A row whose code is not numeric gives nullopt and never equals a found diagnosis.
  for (; !query.Eof(); query.Next()) {
    if (CanonicalWholeNumber(query.FieldByName("DIAGNOSKOD").AsString()) == diagnosis) {
      return query.FieldByName("TERAPIKOD").AsString();
    }
  }
  return "";
}

}  // namespace vardbro
