#include "db/sources/claim_source_queries.h"

#include "db/sources/source_sql.h"

namespace vardbro {

ClaimSourceQueries::ClaimSourceQueries(Connection& database1, Connection& database2, Connection& database4)
    : ADOQKunder(database1, source_sql::ADOQKunder()),
      ADOQAntalTander(database1, source_sql::ADOQAntalTander()),
      ADOQCheckPatVilja(database4, source_sql::ADOQCheckPatVilja()),
      qryKlinikId(database1, source_sql::qryKlinikId()),
      ADOQKlinikChef(database2, source_sql::ADOQKlinikChef()),
      ADOQKlinikCheffromOrgnr(database2, source_sql::ADOQKlinikCheffromOrgnr()),
      ADOQKlinikChefFromTrkliniknr(database2, source_sql::ADOQKlinikChefFromTrkliniknr()),
      QKLINIKCERTIFIKAT(database1, source_sql::QKLINIKCERTIFIKAT()),
      ADOQFHP(database1, source_sql::ADOQFHP()),
      ADOQFHPenpost(database1, source_sql::ADOQFHPenpost()),
      ADOQFHP1(database1, source_sql::ADOQFHP1()),
      ADOTerapiplan(database1, source_sql::ADOTerapiplan()),
      ADOTerapiplan1(database1, source_sql::ADOTerapiplan1()),
      ADOQFHP2G2(database1, source_sql::ADOQFHP2G2()),
      ADOQFHP2G4(database1, source_sql::ADOQFHP2G4()),
      ADOQFHPSTB(database1, source_sql::ADOQFHPSTB()),
      QPRISPERIODER(database1, source_sql::QPRISPERIODER()),
      qryTerapiSirkaG2NYA(database1, source_sql::qryTerapiSirkaG2NYA()),
      qryTerapiSirkaG2OLD(database1, source_sql::qryTerapiSirkaG2OLD()),
      qryTerapiSirkaG4(database1, source_sql::qryTerapiSirkaG4()),
      QGETDATUMKLINIKFROMKUNDKORG(database1, source_sql::QGETDATUMKLINIKFROMKUNDKORG()),
      QREVERSECLAIM(database1, source_sql::QREVERSECLAIM()),
      QALLATERAPIERPERREGISTRERING(database1, source_sql::QALLATERAPIERPERREGISTRERING()),
      QOSKICKADSTBSTATISTIK(database1, source_sql::QOSKICKADSTBSTATISTIK()),
      QUPDATEPATFHB(database1, source_sql::QUPDATEPATFHB()),
      QUNSENTFKATTACHMENTS(database2, source_sql::QUNSENTFKATTACHMENTS()),
      QONEUNSENTFKATTACHMENT(database2, source_sql::QONEUNSENTFKATTACHMENT()),
      QUNSENTFKATTACHMENTITEMS(database2, source_sql::QUNSENTFKATTACHMENTITEMS()),
      QUPDATEFKSENDATTACHMENT(database2, source_sql::QUPDATEFKSENDATTACHMENT()),
      QGETKLINIKFROMCLAIMID(database2, source_sql::QGETKLINIKFROMCLAIMID()) {
  ADOQFHPenpost.SetMasterSource(&ADOQFHP);
  QUNSENTFKATTACHMENTITEMS.SetMasterSource(&QONEUNSENTFKATTACHMENT);
}

}  // namespace vardbro
