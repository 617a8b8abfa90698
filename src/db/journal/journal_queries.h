#pragma once

#include "db/odbc/connection.h"
#include "db/query/nv_ado_query.h"

namespace vardbro {

// The queries the FK journal, its counters and settings, the quick requests
// and the baskets' journal look-ups run, each on the connection its unit of
// work is on. One set per data module; its statements are shared between
// modules.
struct JournalQueries {
  JournalQueries(Connection& database1, Connection& database2, Connection& database3, Connection& database4);
  JournalQueries(const JournalQueries&) = delete;
  JournalQueries& operator=(const JournalQueries&) = delete;

  SqlQuery lopnrQuerydb2;
  SqlQuery lopnrQuerydb3;
  SqlQuery QGETSETDATATEXT;
  SqlQuery ADOQFKDB2;
  SqlQuery ADOQFKDB3;
  SqlQuery ADOQFKDB4;
  SqlQuery qryUpdateFKAfterAnswerFK;
  SqlQuery qryFK_Update_MessageStatus;
  SqlQuery QFKRAD;
  SqlQuery QGETMAXVALUE;
  SqlQuery QFKMESSAGES;
  SqlQuery ADOQGetMessageRequestId;
  SqlQuery qryFKGetClinicIdViaRequestId;
  SqlQuery qryKundkorgExist_RequestId;
  SqlQuery ADOQCheck_If_Fklopnr_In_M_kunkorg;
  SqlQuery ADOQKundkorgNr;
  SqlQuery qryKundkorgClaimAmount;
};

}  // namespace vardbro
