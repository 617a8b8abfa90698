#include "db/journal/journal_queries.h"

namespace vardbro {

JournalQueries::JournalQueries(Connection& database1, Connection& database2, Connection& database3,
                               Connection& database4)
    : lopnrQuerydb2(database2,
                    {"SELECT * FROM FIELDCOUNTERS", "WHERE TABLENAME =:tablename", "AND FIELDNAME =:fieldname"}),
      lopnrQuerydb3(database3,
                    {"SELECT * FROM FIELDCOUNTERS", "WHERE TABLENAME =:tablename", "AND FIELDNAME =:fieldname"}),
      QGETSETDATATEXT(database4),
      ADOQFKDB2(database2, {"SELECT *  FROM FK", "WHERE FKLOPNR=:FKLOPNR"}),
      ADOQFKDB3(database3, {"SELECT *  FROM FK", "WHERE FKLOPNR=:FKLOPNR"}),
      ADOQFKDB4(database4, {"SELECT *  FROM FK", "WHERE FKLOPNR=:FKLOPNR"}),
      qryUpdateFKAfterAnswerFK(database2, {"select * from  FK", "where", "requestid=:requestid"}),
      qryFK_Update_MessageStatus(database3, {"update FK", "set MESSAGESTATUS=:ERROR", "WHERE REQUESTID=:requestid"}),
      QFKRAD(database2, {"SELECT * FROM FK WHERE FKLOPNR =:fklopnr"}),
      QGETMAXVALUE(database2),
      QFKMESSAGES(database2, {"SELECT * FROM FKMESSAGES WHERE 1 = 0"}),
      ADOQGetMessageRequestId(
          database1,
          {"select distinct(LEVNR1), trklinik.KLINIKNR, ORGNR, personnr, requestid, fk.fklopnr, fk.quickrequestcount",
           "from fk ", "join trklinik on trklinik.kliniknr = fk.kliniknr ",
           "join vardgivare on vardgivare.vardgivarenr = trklinik.vardgivarenr",
           "where quickrequestcount is not null and quickrequestcount < 10"}),
      qryFKGetClinicIdViaRequestId(
          database4,
          {"select LEVNR1 from TRKLINIK join FK on FK.KLINIKNR = TRKLINIK.KLINIKNR where FK.REQUESTID =:requestid"}),
      qryKundkorgExist_RequestId(database1, {"select fk.fklopnr from fk,m_kundkorg", "where requestid=:requestid",
                                             "and", "m_kundkorg.fklopnr=fk.fklopnr"}),
      ADOQCheck_If_Fklopnr_In_M_kunkorg(database2, {"select * from  M_KUNDKORG", "where", "FKLOPNR=:FKLOPNR"}),
      ADOQKundkorgNr(database2, {"select KUNDKORGNR from m_kundkorg", "where FKLOPNR=:FKLOPNR"}),
      qryKundkorgClaimAmount(
          database3, {"select IsNull(claimamount, 0) as ClaimAmount from m_kundkorg where fklopnr = :FKLopNr"}) {}

}  // namespace vardbro
