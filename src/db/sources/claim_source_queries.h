#pragma once

#include "db/odbc/connection.h"
#include "db/query/nv_ado_query.h"

namespace vardbro {

// The read queries that outbound requests are built from: patients, clinics
// and their heads, treatment plans, cash-desk baskets, statistics and
// attachments, each on its connection (Database1 unless marked). Their
// statements are in source_sql.h; the operations that open them are
// patient_sources.h, clinic_heads.h, price_periods.h, therapy_codes.h,
// treatment_plan_sources.h and basket_sources.h.
struct ClaimSourceQueries {
  ClaimSourceQueries(Connection& database1, Connection& database2, Connection& database4);
  ClaimSourceQueries(const ClaimSourceQueries&) = delete;
  ClaimSourceQueries& operator=(const ClaimSourceQueries&) = delete;

  // Patients and clinics.
  TNVAdoQuery ADOQKunder;
  TNVAdoQuery ADOQAntalTander;
  TNVAdoQuery ADOQCheckPatVilja;  // Database4
  TNVAdoQuery qryKlinikId;
  TNVAdoQuery ADOQKlinikChef;                // Database2
  TNVAdoQuery ADOQKlinikCheffromOrgnr;       // Database2
  TNVAdoQuery ADOQKlinikChefFromTrkliniknr;  // Database2
  TNVAdoQuery QKLINIKCERTIFIKAT;

  // Treatment plans and pre-assessments. ADOQFHPenpost is the form of the
  // current ADOQFHP row. ADOQFHP2G2 and ADOQFHP2G4 are the price queries
  // FHP2_Open chooses from.
  TNVAdoQuery ADOQFHP;
  TNVAdoQuery ADOQFHPenpost;
  TNVAdoQuery ADOQFHP1;
  TNVAdoQuery ADOTerapiplan;
  TNVAdoQuery ADOTerapiplan1;
  TNVAdoQuery ADOQFHP2G2;
  TNVAdoQuery ADOQFHP2G4;
  TNVAdoQuery ADOQFHPSTB;
  TNVAdoQuery QPRISPERIODER;

  // Cash-desk baskets: the three basket queries TerapiSirkaG2_Open chooses
  // from.
  TNVAdoQuery qryTerapiSirkaG2NYA;
  TNVAdoQuery qryTerapiSirkaG2OLD;
  TNVAdoQuery qryTerapiSirkaG4;
  TNVAdoQuery QGETDATUMKLINIKFROMKUNDKORG;
  TNVAdoQuery QREVERSECLAIM;

  // Statistical visits.
  TNVAdoQuery QALLATERAPIERPERREGISTRERING;
  TNVAdoQuery QOSKICKADSTBSTATISTIK;
  TNVAdoQuery QUPDATEPATFHB;

  // Attachments, all on Database2. QUNSENTFKATTACHMENTITEMS holds the items
  // of the current QONEUNSENTFKATTACHMENT row.
  TNVAdoQuery QUNSENTFKATTACHMENTS;
  TNVAdoQuery QONEUNSENTFKATTACHMENT;
  TNVAdoQuery QUNSENTFKATTACHMENTITEMS;
  TNVAdoQuery QUPDATEFKSENDATTACHMENT;
  TNVAdoQuery QGETKLINIKFROMCLAIMID;
};

}  // namespace vardbro
