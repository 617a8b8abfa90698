#pragma once

#include "db/odbc/connection.h"
#include "db/query/nv_ado_query.h"

namespace vardbro {

// Every query that writes what was sent to FK and what FK answered back into
// the practice tables. They live as long as their data module because an
// update's parameters keep their values between executions: a parameter that
// one call does not set is sent as the previous call left it (NULL when no
// call ever set it), and callers rely on that.
//
// All run on Database2, except the five that name Database1 below. The
// statements are as the practice applications expect them; where a number had
// to be put into a statement, it is bound as a parameter instead.
struct WriteBackQueries {
  WriteBackQueries(Connection& database1, Connection& database2);

  // Pre-assessment forms (PATFHP) and special-dental-care rows (PATFHPSTB).
  TNVAdoQuery ADOQUpdatePatfhp;
  TNVAdoQuery ADOQUpdatePatfhpEjGodk;
  TNVAdoQuery ADOQUpdatePatfhpAfterAnswerFK;
  TNVAdoQuery QUpdatePatfhpAfterAnswerFK;     // Database1
  TNVAdoQuery QUpdatePatfhpSTBAfterAnswerFK;  // Database1
  TNVAdoQuery QUpdatePatfhpSTB;

  // Treatment plans, their therapies and visits.
  TNVAdoQuery ADOQUpdateTerapiplan;
  TNVAdoQuery ADOQUpdateTerapiplanTPTerapi;
  TNVAdoQuery ADOQUpdateTpterapiSkickatFk_Ver2b;
  TNVAdoQuery ADOQUpdateTPTerapiAfterAnswerFK_Ver2b;
  TNVAdoQuery ADOQUpdateTPTillfalle1;
  TNVAdoQuery ADOQUpdateTPTillfalle2;

  // Cash-desk baskets (M_KUNDKORG), their events (M_HANDELSE) and vouchers.
  TNVAdoQuery ADOQUppdateKunkorgAftSentSubToFK;  // Database1
  TNVAdoQuery ADOQRedKundkorg;
  TNVAdoQuery QM_KUNDKORGEDIT;
  TNVAdoQuery qryKundkorgUpdateAfterSentRevClaimToFK;
  TNVAdoQuery qryKundkorgUpdateOnRevClaimFromFK;
  TNVAdoQuery QUpdateVerifikationOnRevClaimFromFK;
  TNVAdoQuery ADOQUpdateM_HandelseSkickatFk;        // Database1
  TNVAdoQuery ADOQUpdateM_HandelseSkickatFk_Ver2b;  // Database1
  TNVAdoQuery ADOQMhandelse;
  // The basket of a claim with its voucher, clinic and the clinic's default
  // cancellation account; the uncancelled voucher first (NULL MAKULERAD sorts
  // first on every server), then the highest basket number.
  TNVAdoQuery ADOQVoucherByFKLopNr;
  TNVAdoQuery ADOQVoucherByClaimId;

  // FK's payments and the claims they pay.
  TNVAdoQuery ADOQFKBETALNING_Ver2b;
  TNVAdoQuery ADOQFKBETCLAIM_Ver2b;

  // The patient check's store, opened by patient for inserting.
  TNVAdoQuery ADOQFKCHECK;
  TNVAdoQuery ADOQFKHCOSTCONTRACT;
  TNVAdoQuery ADOQFKDIAGNOSIS;
  TNVAdoQuery ADOQFKCHECKCOMMENTS;
  TNVAdoQuery ADOQdeleteCheck;  // statement set at each use

  // Patients of the patient-list import.
  TNVAdoQuery ADOQKunder1;

  // Attachment receipts.
  TNVAdoQuery QUPDATEFKATTACHMENTS;
};

}  // namespace vardbro
