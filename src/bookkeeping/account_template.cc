/*
 * Reads the account templates a posting uses. FindAccountTemplate picks one template id for a
 * transaction kind, clinic and desk. ReadAccountTemplateRows expands that id into its rows, each
 * with account, side, counterpart and sum name. VoucherBooking calls them in that order, passing
 * the desk that GetKassanr found.
 */
#include "bookkeeping/account_template.h"

#include "db/query/nv_ado_query.h"

namespace vardbro {

std::optional<int32_t> FindAccountTemplate(Connection& connection, int32_t kind, int32_t kliniknr, int32_t kassanr) {
  SqlQuery query(connection);
  // -1 means no desk. Example for clinic 7 with templates for desks -1, 5, 7 and 8, where desk 5
  // is clinic 7's, desk 8 is clinic 9's and desk 7 has no clinic row: desk 8 drops out, a NULL
  // desk would sort as 10000, and the order 7, 5, -1 makes desk 7's template the answer.
  if (kassanr == -1) {
    query.SetSQL(
        {"SELECT * FROM M_BOKFHANDELSE_KONTERINGMALL_RT LEFT OUTER JOIN M_KASSA_KLINIK ON "
         "(M_KASSA_KLINIK.KASSANR  = M_BOKFHANDELSE_KONTERINGMALL_RT.KASSANR) "
         "WHERE ISNULL(M_KASSA_KLINIK.KLINIKNR, :kliniknr) = :kliniknr "
         "AND M_BOKFHANDELSE_KONTERINGMALL_RT.BOKFHANDELSE_KUND_ID = :kind "
         "ORDER BY ISNULL(M_BOKFHANDELSE_KONTERINGMALL_RT.KASSANR, 10000) DESC"});
    query.ParamByName("kliniknr").SetAsInteger(kliniknr);
  } else {
    // With a known desk only its own template and the one for every desk qualify, and DESC puts a
    // desk such as 5 before -1.
    query.SetSQL(
        {"SELECT * FROM M_BOKFHANDELSE_KONTERINGMALL_RT WHERE (KASSANR = :kassanr OR KASSANR = -1) "
         "AND BOKFHANDELSE_KUND_ID = :kind ORDER BY KASSANR DESC"});
    query.ParamByName("kassanr").SetAsInteger(kassanr);
  }
  query.ParamByName("kind").SetAsInteger(kind);
  query.Open();
  if (query.IsEmpty()) return std::nullopt;
  return static_cast<int32_t>(query.FieldByName("BOKFHANDELSE_MALL_ID").AsInteger());
}

std::vector<AccountTemplateRow> ReadAccountTemplateRows(Connection& connection, int32_t mallId) {
  SqlQuery query(
      connection,
      {"SELECT BHK.BOKFHANDELSE_KUND_ID, BHK.BESKRIVNING AS BESKRIVNING, KP.KONTO AS Konto, BHM.DEBETORKREDIT, "
       "MP.MOTPART, BHKM.KASSANR, BS.SUMMANAMN, KP.BESKRIVNING AS KONTOBESKRIVNING "
       "FROM M_BOKFHANDELSE_KUND_RT AS BHK "
       "JOIN M_BOKFHANDELSE_KONTERINGMALL_RT BHKM ON (BHKM.BOKFHANDELSE_KUND_ID = BHK.BOKFHANDELSE_KUND_ID) "
       "JOIN M_BOKFHANDELSE_KONTERINGMALLRAD_RT AS BHM ON (BHKM.BOKFHANDELSE_MALL_ID = BHM.BOKFHANDELSE_MALL_ID) "
       "JOIN M_KONTOPLAN_RT as KP ON (BHM.KONTONR = KP.KONTOPLAN_ID) "
       "LEFT OUTER JOIN M_MOTPART_RT as MP ON (BHKM.MOTPART_ID = MP.MOTPART_ID) "
       "JOIN M_BOKFSUMMOR_RT AS BS ON (BS.BOKFSUMMOR_ID = BHM.SUMMANR) "
       "WHERE BHKM.BOKFHANDELSE_MALL_ID = :mallid"});
  query.ParamByName("mallid").SetAsInteger(mallId);
  query.Open();
  std::vector<AccountTemplateRow> rows;
  // There is no ORDER BY, so the rows come in the database's order. The inner joins drop template
  // rows whose account or sum has no match.
  for (; !query.Eof(); query.Next()) {
    rows.push_back({query.FieldByName("BESKRIVNING").AsString(), query.FieldByName("Konto").AsString(),
                    query.FieldByName("DEBETORKREDIT").AsString(), query.FieldByName("MOTPART").AsString(),
                    query.FieldByName("SUMMANAMN").AsString(), query.FieldByName("KONTOBESKRIVNING").AsString()});
  }
  return rows;
}

}  // namespace vardbro
