/*
 * Binds every journal statement to the connection whose unit of work runs it. The counters run on
 * database2 and database3, and the FK row by number on database2, database3 and database4. Most
 * look-ups by request-id, the archive and the basket queries run on database2, while the
 * quick-request listing and the basket-by-request look-up run on database1. Nothing is opened
 * here: callers set the parameters, then open and close each query.
 */
#include "db/journal/journal_queries.h"

namespace vardbro {

// The same row query is bound once per connection, so each unit of work reads and edits FK on its
// own connection. highestArchiveNumber gets no text here. messageArchive's "WHERE 1 = 0" opens an
// empty set that rows can be appended to without reading any. pendingQuickRequests keeps counts
// below 10, so a final code of 1000 or more drops a row from the list.
JournalQueries::JournalQueries(Connection& database1, Connection& database2, Connection& database3,
                               Connection& database4)
    : countersOnDatabase2(database2,
                          {"SELECT * FROM FIELDCOUNTERS", "WHERE TABLENAME =:tablename", "AND FIELDNAME =:fieldname"}),
      countersOnDatabase3(database3,
                          {"SELECT * FROM FIELDCOUNTERS", "WHERE TABLENAME =:tablename", "AND FIELDNAME =:fieldname"}),
      settingsStore(database4),
      journalRowOnDatabase2(database2, {"SELECT *  FROM FK", "WHERE FKLOPNR=:FKLOPNR"}),
      journalRowOnDatabase3(database3, {"SELECT *  FROM FK", "WHERE FKLOPNR=:FKLOPNR"}),
      journalRowOnDatabase4(database4, {"SELECT *  FROM FK", "WHERE FKLOPNR=:FKLOPNR"}),
      journalRowByRequestId(database2, {"select * from  FK", "where", "requestid=:requestid"}),
      setMessageStatus(database3, {"update FK", "set MESSAGESTATUS=:ERROR", "WHERE REQUESTID=:requestid"}),
      journalRowToArchive(database2, {"SELECT * FROM FK WHERE FKLOPNR =:fklopnr"}),
      highestArchiveNumber(database2),
      messageArchive(database2, {"SELECT * FROM FKMESSAGES WHERE 1 = 0"}),
      pendingQuickRequests(
          database1,
          {"select distinct(LEVNR1), trklinik.KLINIKNR, ORGNR, personnr, requestid, fk.fklopnr, fk.quickrequestcount",
           "from fk ", "join trklinik on trklinik.kliniknr = fk.kliniknr ",
           "join vardgivare on vardgivare.vardgivarenr = trklinik.vardgivarenr",
           "where quickrequestcount is not null and quickrequestcount < 10"}),
      clinicIdOfRequest(
          database4,
          {"select LEVNR1 from TRKLINIK join FK on FK.KLINIKNR = TRKLINIK.KLINIKNR where FK.REQUESTID =:requestid"}),
      basketOfRequest(database1, {"select fk.fklopnr from fk,m_kundkorg", "where requestid=:requestid", "and",
                                  "m_kundkorg.fklopnr=fk.fklopnr"}),
      basketsOfJournalRow(database2, {"select * from  M_KUNDKORG", "where", "FKLOPNR=:FKLOPNR"}),
      basketNumberOfJournalRow(database2, {"select KUNDKORGNR from m_kundkorg", "where FKLOPNR=:FKLOPNR"}),
      basketClaimAmount(database3,
                        {"select IsNull(claimamount, 0) as ClaimAmount from m_kundkorg where fklopnr = :FKLopNr"}) {}

}  // namespace vardbro
