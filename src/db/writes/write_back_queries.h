#pragma once

#include "db/odbc/connection.h"
#include "db/query/nv_ado_query.h"

namespace vardbro {

// Every query that writes what was sent to FK and what FK answered back into
// the practice tables, one set per data module. Each call gives every
// parameter of its statement the value it means, NULL included: a query
// refuses to run with a parameter not given since its last run
// (ParameterNotGiven), so nothing one call set reaches the next.
//
// All run on database2, except the five that name database1 below. The
// statements are as the practice applications expect them; where a number had
// to be put into a statement, it is bound as a parameter instead.
struct WriteBackQueries {
  WriteBackQueries(Connection& database1, Connection& database2);

  // Pre-assessment forms (PATFHP) and special-dental-care rows (PATFHPSTB).
  SqlQuery markFormsSent;
  SqlQuery markFormsNotApproved;
  SqlQuery formsOfJournalRow;
  SqlQuery formsOfJournalRowInWork;            // database1
  SqlQuery stbApplicationsOfJournalRowInWork;  // database1
  SqlQuery updateStbApplication;

  // Treatment plans, their therapies and visits.
  SqlQuery updatePlan;
  SqlQuery setPlanTherapyApproval;
  SqlQuery setPlanTherapyItemId;
  SqlQuery setPlanTherapyVerdict;
  SqlQuery markVisitSent;
  SqlQuery setVisitAnswer;

  // Cash-desk baskets (M_KUNDKORG), their events (M_HANDELSE) and vouchers.
  SqlQuery markBasketSent;  // database1
  SqlQuery basketByNumber;
  SqlQuery basketsOfClaim;
  SqlQuery markBasketReversalSent;
  SqlQuery setBasketReversalAnswer;
  SqlQuery cancelReversalVoucher;
  SqlQuery markEventNotSent;       // database1
  SqlQuery setEventSentAndItemId;  // database1
  SqlQuery eventVerdicts;
  // The basket of a claim with its voucher, clinic and the clinic's default
  // cancellation account; the uncancelled voucher first (NULL MAKULERAD sorts
  // first on every server), then the highest basket number.
  SqlQuery voucherOfJournalRow;
  SqlQuery voucherOfClaimId;

  // FK's payments and the claims they pay.
  SqlQuery payment;
  SqlQuery paidClaim;

  // The patient check's store, opened by patient for inserting.
  SqlQuery patientCheck;
  SqlQuery highCostContracts;
  SqlQuery checkDiagnoses;
  SqlQuery checkComments;
  SqlQuery deletePatientCheck;  // statement set at each use

  // Patients of the patient-list import.
  SqlQuery patientByPersonalNumber;

  // Attachment receipts.
  SqlQuery markAttachmentsReceived;
};

}  // namespace vardbro
