#pragma once

#include "db/odbc/connection.h"
#include "db/query/nv_ado_query.h"

namespace vardbro {

// The read queries that outbound requests are built from: patients, clinics
// and their heads, treatment plans, cash-desk baskets, statistics and
// attachments, each on its connection (database1 unless marked). Their
// statements are in source_sql.h; the operations that open them are
// patient_sources.h, clinic_heads.h, price_periods.h, therapy_codes.h,
// treatment_plan_sources.h and basket_sources.h.
struct ClaimSourceQueries {
  ClaimSourceQueries(Connection& database1, Connection& database2, Connection& database4);
  ClaimSourceQueries(const ClaimSourceQueries&) = delete;
  ClaimSourceQueries& operator=(const ClaimSourceQueries&) = delete;

  // Patients and clinics.
  SqlQuery patient;
  SqlQuery toothCounts;
  SqlQuery bookedPatients;  // database4
  SqlQuery agencyClinics;
  SqlQuery clinicHeads;                // database2
  SqlQuery clinicHeadsOfOrganisation;  // database2
  SqlQuery clinicHeadOfClinic;         // database2
  SqlQuery clinicCertificate;

  // Treatment plans and pre-assessments. currentForm is the form of the
  // current formsToSend row. planPriceByDate and planPriceInPeriod are the price queries
  // OpenPlanPrice chooses from.
  SqlQuery formsToSend;
  SqlQuery currentForm;
  SqlQuery formTreatments;
  SqlQuery planVisitDates;
  SqlQuery planVisitTreatments;
  SqlQuery planPriceByDate;
  SqlQuery planPriceInPeriod;
  SqlQuery stbApplicationsToSend;
  SqlQuery pricePeriods;

  // Cash-desk baskets: the three basket queries OpenBasketQuery chooses
  // from.
  SqlQuery basketByDate;
  SqlQuery basketOldPriceList;
  SqlQuery basketInPeriod;
  SqlQuery basketDateAndClinic;
  SqlQuery basketReversal;

  // Statistical visits.
  SqlQuery registrationTreatments;
  SqlQuery unsentStbStatistics;
  SqlQuery statisticsVisit;

  // Attachments, all on database2. unsentAttachmentItems holds the items
  // of the current unsentAttachment row.
  SqlQuery unsentAttachments;
  SqlQuery unsentAttachment;
  SqlQuery unsentAttachmentItems;
  SqlQuery attachmentsOfRequest;
  SqlQuery clinicOfClaim;
};

}  // namespace vardbro
