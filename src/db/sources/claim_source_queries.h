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
  SqlQuery ADOQKunder;
  SqlQuery ADOQAntalTander;
  SqlQuery ADOQCheckPatVilja;  // Database4
  SqlQuery qryKlinikId;
  SqlQuery ADOQKlinikChef;                // Database2
  SqlQuery ADOQKlinikCheffromOrgnr;       // Database2
  SqlQuery ADOQKlinikChefFromTrkliniknr;  // Database2
  SqlQuery QKLINIKCERTIFIKAT;

  // Treatment plans and pre-assessments. ADOQFHPenpost is the form of the
  // current ADOQFHP row. ADOQFHP2G2 and ADOQFHP2G4 are the price queries
  // FHP2_Open chooses from.
  SqlQuery ADOQFHP;
  SqlQuery ADOQFHPenpost;
  SqlQuery ADOQFHP1;
  SqlQuery ADOTerapiplan;
  SqlQuery ADOTerapiplan1;
  SqlQuery ADOQFHP2G2;
  SqlQuery ADOQFHP2G4;
  SqlQuery ADOQFHPSTB;
  SqlQuery QPRISPERIODER;

  // Cash-desk baskets: the three basket queries TerapiSirkaG2_Open chooses
  // from.
  SqlQuery qryTerapiSirkaG2NYA;
  SqlQuery qryTerapiSirkaG2OLD;
  SqlQuery qryTerapiSirkaG4;
  SqlQuery QGETDATUMKLINIKFROMKUNDKORG;
  SqlQuery QREVERSECLAIM;

  // Statistical visits.
  SqlQuery QALLATERAPIERPERREGISTRERING;
  SqlQuery QOSKICKADSTBSTATISTIK;
  SqlQuery QUPDATEPATFHB;

  // Attachments, all on Database2. QUNSENTFKATTACHMENTITEMS holds the items
  // of the current QONEUNSENTFKATTACHMENT row.
  SqlQuery QUNSENTFKATTACHMENTS;
  SqlQuery QONEUNSENTFKATTACHMENT;
  SqlQuery QUNSENTFKATTACHMENTITEMS;
  SqlQuery QUPDATEFKSENDATTACHMENT;
  SqlQuery QGETKLINIKFROMCLAIMID;
};

}  // namespace vardbro
