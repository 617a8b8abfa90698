#include "db/sources/claim_source_queries.h"

#include "db/sources/source_sql.h"

namespace vardbro {

namespace {

// Every data module runs the same statements: each is put together once per
// process and its lines shared by the modules' queries.
template <std::vector<std::string> (*Build)()>
SqlLines Once() {
  static const SqlLines lines = std::make_shared<const std::vector<std::string>>(Build());
  return lines;
}

}  // namespace

ClaimSourceQueries::ClaimSourceQueries(Connection& database1, Connection& database2, Connection& database4)
    : ADOQKunder(database1, Once<source_sql::ADOQKunder>()),
      ADOQAntalTander(database1, Once<source_sql::ADOQAntalTander>()),
      ADOQCheckPatVilja(database4, Once<source_sql::ADOQCheckPatVilja>()),
      qryKlinikId(database1, Once<source_sql::qryKlinikId>()),
      ADOQKlinikChef(database2, Once<source_sql::ADOQKlinikChef>()),
      ADOQKlinikCheffromOrgnr(database2, Once<source_sql::ADOQKlinikCheffromOrgnr>()),
      ADOQKlinikChefFromTrkliniknr(database2, Once<source_sql::ADOQKlinikChefFromTrkliniknr>()),
      QKLINIKCERTIFIKAT(database1, Once<source_sql::QKLINIKCERTIFIKAT>()),
      ADOQFHP(database1, Once<source_sql::ADOQFHP>()),
      ADOQFHPenpost(database1, Once<source_sql::ADOQFHPenpost>()),
      ADOQFHP1(database1, Once<source_sql::ADOQFHP1>()),
      ADOTerapiplan(database1, Once<source_sql::ADOTerapiplan>()),
      ADOTerapiplan1(database1, Once<source_sql::ADOTerapiplan1>()),
      ADOQFHP2G2(database1, Once<source_sql::ADOQFHP2G2>()),
      ADOQFHP2G4(database1, Once<source_sql::ADOQFHP2G4>()),
      ADOQFHPSTB(database1, Once<source_sql::ADOQFHPSTB>()),
      QPRISPERIODER(database1, Once<source_sql::QPRISPERIODER>()),
      qryTerapiSirkaG2NYA(database1, Once<source_sql::qryTerapiSirkaG2NYA>()),
      qryTerapiSirkaG2OLD(database1, Once<source_sql::qryTerapiSirkaG2OLD>()),
      qryTerapiSirkaG4(database1, Once<source_sql::qryTerapiSirkaG4>()),
      QGETDATUMKLINIKFROMKUNDKORG(database1, Once<source_sql::QGETDATUMKLINIKFROMKUNDKORG>()),
      QREVERSECLAIM(database1, Once<source_sql::QREVERSECLAIM>()),
      QALLATERAPIERPERREGISTRERING(database1, Once<source_sql::QALLATERAPIERPERREGISTRERING>()),
      QOSKICKADSTBSTATISTIK(database1, Once<source_sql::QOSKICKADSTBSTATISTIK>()),
      QUPDATEPATFHB(database1, Once<source_sql::QUPDATEPATFHB>()),
      QUNSENTFKATTACHMENTS(database2, Once<source_sql::QUNSENTFKATTACHMENTS>()),
      QONEUNSENTFKATTACHMENT(database2, Once<source_sql::QONEUNSENTFKATTACHMENT>()),
      QUNSENTFKATTACHMENTITEMS(database2, Once<source_sql::QUNSENTFKATTACHMENTITEMS>()),
      QUPDATEFKSENDATTACHMENT(database2, Once<source_sql::QUPDATEFKSENDATTACHMENT>()),
      QGETKLINIKFROMCLAIMID(database2, Once<source_sql::QGETKLINIKFROMCLAIMID>()) {
  ADOQFHPenpost.SetMasterSource(&ADOQFHP);
  QUNSENTFKATTACHMENTITEMS.SetMasterSource(&QONEUNSENTFKATTACHMENT);
}

}  // namespace vardbro
