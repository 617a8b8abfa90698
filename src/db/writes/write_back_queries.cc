/*
 * Builds every write-back statement of one data module, binding each SqlQuery to database1 or
 * database2 and giving its text as a list of lines. The named :parameters are filled by the
 * write-back operations before each run. eventVerdicts and deletePatientCheck get only their
 * connection here, because their statement is set at each use. voucherOfJournalRow and
 * voucherOfClaimId share one SELECT from VoucherStatement and differ only in the basket condition
 * they filter on.
 */
#include "db/writes/write_back_queries.h"

#include <string>
#include <vector>

namespace vardbro {

namespace {

// The condition is spliced in as the last WHERE term after an "AND", so it must be a single
// condition. DISTINCT applies to the whole selected row, not only to KLINIKNR. MAKULERAD_FORST is
// 0 for a voucher with NULL MAKULERAD and 1 otherwise, so uncancelled vouchers come first, then
// come cancelled ones by MAKULERAD, then the highest basket number.
std::vector<std::string> VoucherStatement(const std::string& basketCondition) {
  return {
      "SELECT DISTINCT(M_HANDELSE.KLINIKNR), M_KUNDKORG.VERIFIKATIONNR, TRKLINIK.DEFAULTMAKKONTO, MAKULERAD, "
      "M_KUNDKORG.KUNDKORGNR, CASE WHEN MAKULERAD IS NULL THEN 0 ELSE 1 END AS MAKULERAD_FORST "
      "FROM M_HANDELSE, M_KUNDKORG, TRKLINIK, M_VERIFIKATION",
      "WHERE M_KUNDKORG.VERIFIKATIONNR = M_HANDELSE.VERIFIKATIONNR AND",
      "M_HANDELSE.KLINIKNR = TRKLINIK.KLINIKNR AND",
      "M_KUNDKORG.VERIFIKATIONNR = M_VERIFIKATION.VERIFIKATIONNR AND",
      basketCondition,
      "ORDER BY MAKULERAD_FORST, MAKULERAD ASC, M_KUNDKORG.KUNDKORGNR DESC"};
}

}  // namespace

// Several statements carry their own guards. updatePlan writes COALESCE(:fhpflagg, fhpflagg), so a
// NULL flag keeps the stored one. markFormsSent and markFormsNotApproved, markBasketSent and
// markBasketReversalSent touch only rows whose sent date is still NULL, so repeating them changes
// nothing already marked. setVisitAnswer finds the visit by journal row and visit number, not by
// plan, so it only reaches visits markVisitSent has stamped. cancelReversalVoucher cancels only
// negative voucher numbers whose basket carries the reversal journal row.
WriteBackQueries::WriteBackQueries(Connection& database1, Connection& database2)
    : markFormsSent(database2, {"update patfhp", "set fklopnr=:fklopnr, skickatdatum=:datum", "where",
                                "terapiplannr=:terapiplannr and  skickatdatum is null"}),
      markFormsNotApproved(
          database2,
          {"update patfhp", "set FKLOPNR =:fklopnr, SKICKATDATUM =:datum, BESVARAD =:datum2, FKGODKAND = 'F'", "where",
           "terapiplannr=:terapiplannr and  skickatdatum is null"}),
      formsOfJournalRow(database2, {"select *  from  PATFHP", "where", "FKLOPNR=:FKLOPNR"}),
      formsOfJournalRowInWork(database1, {"select *  from  PATFHP", "where", "FKLOPNR=:FKLOPNR"}),
      stbApplicationsOfJournalRowInWork(database1, {"select *  from  PATFHPSTB", "where", "FKLOPNR=:FKLOPNR"}),
      updateStbApplication(database2,
                           {"UPDATE PATFHPSTB",
                            "SET FKLOPNR =:fklopnr, SKICKAD =:skickad, MOTTAGEN =:mottagen, ASTATUS =:status, "
                            "MOTTAGENTEXT =:mottagentext,",
                            " BESVARAD =:besvarad, BESVARADTEXT =:besvaradtext", "WHERE",
                            "TERAPIPLANNR=:terapiplannr AND LOPNR =:lopnr"}),
      updatePlan(database2, {"update terapiplan",
                             "set fklopnr=:fklopnr, claimamount=:claimamount,"
                             "fhpflagg=COALESCE(:fhpflagg, fhpflagg), senastegodkand=:senastegodkand",
                             "where", "terapiplannr=:terapiplannr"}),
      setPlanTherapyApproval(database2, {"update tpterapi", "set fkgodkand=:fkgodkand", "where",
                                         "terapiplannr=:terapiplannr and uniknr=:uniknr"}),
      setPlanTherapyItemId(database2, {"UPDATE TPTERAPI", "SET  itemid=:itemid", "WHERE", "UNIKNR =:uniknr"}),
      setPlanTherapyVerdict(
          database2,
          {"update TPTERAPI", "set FKGODKAND=:BOOLPARAM,STATUS=:STATUS,REIMBURSMENTCOMMENT=:REIMBURSMENTCOMMENT",
           "where", "TERAPIPLANNR=:TERAPIPLANNR", "and", "ITEMID=:itemid"}),
      markVisitSent(database2, {"update tptillfalle", "set  fklopnr=:fklopnr,skickatdatum=:skickatdatum", "where",
                                "terapiplannr=:terapiplannr and", "tillfallenr=:tillfallenr"}),
      setVisitAnswer(database2,
                     {"update tptillfalle", "set claimamount=:claimamount,fkgodkand=:fkgodkand ,svarsdatum=:svarsdatum",
                      "where", "fklopnr=:fklopnr and", "tillfallenr=:tillfallenr"}),
      // With its lines, in one transaction, and only while the basket is
      // not sent: a second submission finds nothing to mark.
      markBasketSent(database1, {"UPDATE M_KUNDKORG", "SET FKLOPNR=:fklopnr, SKICKATDATUM=:datum,FKGODKAND=null",
                                 "WHERE", "KUNDKORGNR =:kundkorgnr AND SKICKATDATUM IS NULL"}),
      basketByNumber(database2, {"SELECT * FROM M_KUNDKORG", "WHERE KUNDKORGNR =:kundkorgnr"}),
      basketsOfClaim(database2, {"SELECT * FROM M_KUNDKORG WHERE FKLOPNR =:fklopnr"}),
      // Only while the basket's claim is not being withdrawn already.
      markBasketReversalSent(database2, {"UPDATE M_KUNDKORG", "SET  REV_CLAIM_SKICKADDATUM=:datum , REV_FKLOPNR=:LOPNR",
                                         "WHERE", "KUNDKORGNR =:kundkorgnr AND REV_CLAIM_SKICKADDATUM IS NULL"}),
      setBasketReversalAnswer(
          database2, {"UPDATE M_KUNDKORG", "SET", "REV_CLAIM_SVARDATUM =:REV_CLAIM_SVARDATUM,",
                      "REV_CLAIM_STATUS =:REV_CLAIM_STATUS,", "REV_CLAIM_CORR_CASE_ID=:REV_CLAIM_CORR_CASE_ID", "WHERE",
                      "REV_FKLOPNR =:FKLOPNR"}),
      cancelReversalVoucher(
          database2, {"UPDATE M_VERIFIKATION SET MAKULERAD =:MAKULERAD",
                      "WHERE VERIFIKATIONNR IN (SELECT VERIFIKATIONNR FROM M_KUNDKORG WHERE REV_FKLOPNR =:FKLOPNR)",
                      "AND VERIFIKATIONNR < 0"}),
      markEventNotSent(database1, {"UPDATE M_HANDELSE", "SET SKICKADTILLFK = 'F'", "WHERE", "TERAPINR =:uniknr",
                                   "AND KUNDKORGNR =:kundkorgnr"}),
      setEventSentAndItemId(database1, {"UPDATE M_HANDELSE", "SET SKICKADTILLFK =:SKICKADTILLFK , itemid=:itemid",
                                        "WHERE", "TERAPINR =:uniknr", "AND KUNDKORGNR =:kundkorgnr"}),
      eventVerdicts(database2),  // its statement is set at each use, for the answer's items
      voucherOfJournalRow(database2, VoucherStatement("M_KUNDKORG.FKLOPNR = :FKLOPNR")),
      voucherOfClaimId(database2, VoucherStatement("M_KUNDKORG.CLAIMID = :CLAIMID")),
      payment(database2, {"SELECT *  FROM FKBETALNING", "WHERE PAYMENTID =:paymentid1"}),
      paidClaim(database2, {"SELECT *  FROM FKBETCLAIM", "WHERE", "PAYMENTID =:paymentid1 AND", "CLAIMID =:claimid1"}),
      patientCheck(database2, {"SELECT *  FROM FKCHECK", "WHERE PATIENTNR=:PATIENTNR"}),
      highCostContracts(database2, {"SELECT *  FROM FKHIGHCOSTCONTRACT", "WHERE PATIENTNR=:patientnr"}),
      checkDiagnoses(database2, {"SELECT *  FROM FKDIAGNOSIS", "WHERE PATIENTNR=:PATIENTNR"}),
      checkComments(database2, {"SELECT *  FROM FKCHECKCOMMENTS", "WHERE PATIENTNR=:PATIENTNR"}),
      deletePatientCheck(database2),
      patientByPersonalNumber(database2, {"select *  from kunder", "where", "personnr=:personnr"}),
      markAttachmentsReceived(
          database2, {"UPDATE FK_ATTACHMENTS", "SET RESPONSEID =:responsid, BESVARAD =:besvarad, E_STATUS =:e_status",
                      "WHERE REQUESTID =:requestid"}) {}

}  // namespace vardbro
