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

  SqlQuery countersOnDatabase2;
  SqlQuery countersOnDatabase3;
  SqlQuery settingsStore;
  SqlQuery journalRowOnDatabase2;
  SqlQuery journalRowOnDatabase3;
  SqlQuery journalRowOnDatabase4;
  SqlQuery journalRowByRequestId;
  SqlQuery setMessageStatus;
  SqlQuery journalRowToArchive;
  SqlQuery highestArchiveNumber;
  SqlQuery messageArchive;
  SqlQuery pendingQuickRequests;
  SqlQuery clinicIdOfRequest;
  SqlQuery basketOfRequest;
  SqlQuery basketsOfJournalRow;
  SqlQuery basketNumberOfJournalRow;
  SqlQuery basketClaimAmount;
};

}  // namespace vardbro
