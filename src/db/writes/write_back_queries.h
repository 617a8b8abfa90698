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
  SqlQuery ADOQUpdatePatfhp;
  SqlQuery ADOQUpdatePatfhpEjGodk;
  SqlQuery ADOQUpdatePatfhpAfterAnswerFK;
  SqlQuery QUpdatePatfhpAfterAnswerFK;     // Database1
  SqlQuery QUpdatePatfhpSTBAfterAnswerFK;  // Database1
  SqlQuery QUpdatePatfhpSTB;

  // Treatment plans, their therapies and visits.
  SqlQuery ADOQUpdateTerapiplan;
  SqlQuery ADOQUpdateTerapiplanTPTerapi;
  SqlQuery ADOQUpdateTpterapiSkickatFk_Ver2b;
  SqlQuery ADOQUpdateTPTerapiAfterAnswerFK_Ver2b;
  SqlQuery ADOQUpdateTPTillfalle1;
  SqlQuery ADOQUpdateTPTillfalle2;

  // Cash-desk baskets (M_KUNDKORG), their events (M_HANDELSE) and vouchers.
  SqlQuery ADOQUppdateKunkorgAftSentSubToFK;  // Database1
  SqlQuery ADOQRedKundkorg;
  SqlQuery QM_KUNDKORGEDIT;
  SqlQuery qryKundkorgUpdateAfterSentRevClaimToFK;
  SqlQuery qryKundkorgUpdateOnRevClaimFromFK;
  SqlQuery QUpdateVerifikationOnRevClaimFromFK;
  SqlQuery ADOQUpdateM_HandelseSkickatFk;        // Database1
  SqlQuery ADOQUpdateM_HandelseSkickatFk_Ver2b;  // Database1
  SqlQuery ADOQMhandelse;
  // The basket of a claim with its voucher, clinic and the clinic's default
  // cancellation account; the uncancelled voucher first (NULL MAKULERAD sorts
  // first on every server), then the highest basket number.
  SqlQuery ADOQVoucherByFKLopNr;
  SqlQuery ADOQVoucherByClaimId;

  // FK's payments and the claims they pay.
  SqlQuery ADOQFKBETALNING_Ver2b;
  SqlQuery ADOQFKBETCLAIM_Ver2b;

  // The patient check's store, opened by patient for inserting.
  SqlQuery ADOQFKCHECK;
  SqlQuery ADOQFKHCOSTCONTRACT;
  SqlQuery ADOQFKDIAGNOSIS;
  SqlQuery ADOQFKCHECKCOMMENTS;
  SqlQuery ADOQdeleteCheck;  // statement set at each use

  // Patients of the patient-list import.
  SqlQuery ADOQKunder1;

  // Attachment receipts.
  SqlQuery QUPDATEFKATTACHMENTS;
};

}  // namespace vardbro
