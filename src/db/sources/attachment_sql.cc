/*
 * Gives the SQL texts of the attachment and clinic queries, one text line per element. Named
 * parameters are written as ":name" and are set by the readers through ParamByName.
 */
#include "db/sources/source_sql.h"

namespace vardbro::source_sql {

// Unsent means both SKICKAD and E_STATUS are NULL.
std::vector<std::string> UnsentAttachments() {
  return {"SELECT * FROM FK_ATTACHMENTS", "WHERE SKICKAD IS NULL", "AND E_STATUS IS NULL"};
}

std::vector<std::string> UnsentAttachment() {
  return {"SELECT * FROM FK_ATTACHMENTS", "WHERE PATIENTNR =:patientnr AND LOPNR =:lopnr"};
}

// Items belong to an attachment through ATTLOPNR. The parameter is spelt LOPNR, as ReadFiles sets
// it.
std::vector<std::string> UnsentAttachmentItems() {
  return {"SELECT * FROM FK_ATTACHMENTITEMS", "WHERE ATTLOPNR =:LOPNR", "ORDER BY LOPNR"};
}

std::vector<std::string> AttachmentsOfRequest() {
  return {"SELECT * FROM FK_ATTACHMENTS", "WHERE REQUESTID =:requestid"};
}

// Three routes from a claim id to a clinic: basket claims through M_KUNDKORG and the therapy's
// clinic, then PATFHP claims and PATFHPSTB ids through the patient's registration. UNION merges a
// clinic found by several routes into one row. Each branch needs its own parameter name.
std::vector<std::string> ClinicOfClaim() {
  return {"SELECT DISTINCT(TERAPI.TRKLINIKNR) AS KLINIKNR FROM M_HANDELSE, M_KUNDKORG, TERAPI",
          "WHERE M_HANDELSE.VERIFIKATIONNR = M_KUNDKORG.VERIFIKATIONNR ",
          "AND TERAPI.UNIKNR = M_HANDELSE.TERAPINR",
          "AND M_KUNDKORG.CLAIMID =:claimid",
          "UNION",
          "SELECT DISTINCT(PATREG.TRKLINIKNR) AS KLINIKNR FROM PATREG, TERAPIPLAN, PATFHP",
          "WHERE PATREG.LOPNR = TERAPIPLAN.REGNR ",
          "AND PATFHP.REGNR = TERAPIPLAN.TERAPIPLANNR",
          "AND PATREG.PATIENTNR = PATFHP.PATIENTNR",
          "AND PATFHP.CLAIMID =:claimid2",
          "UNION",
          "SELECT DISTINCT(PATREG.TRKLINIKNR) AS KLINIKNR FROM PATREG, TERAPIPLAN, PATFHPSTB",
          "WHERE PATREG.LOPNR = TERAPIPLAN.REGNR ",
          "AND PATFHPSTB.TERAPIPLANNR = TERAPIPLAN.TERAPIPLANNR",
          "AND PATREG.PATIENTNR = PATFHPSTB.PATIENTNR",
          "AND PATFHPSTB.STBID =:claimid3"};
}

}  // namespace vardbro::source_sql
