/*
 * Reads either every clinic with an FK clinic id or, in a quick run, each request awaiting its
 * answer into FetchTarget values. It opens and closes the chosen shared query around a single
 * pass.
 */
#include "db/sources/fetch_targets.h"

namespace vardbro {

std::vector<FetchTarget> ReadFetchTargets(DataModule& dm, bool quick) {
  SqlQuery& query = quick ? dm.journal.pendingQuickRequests : dm.sources.agencyClinics;
  std::vector<FetchTarget> targets;
  query.Close();
  query.Open();
  for (; !query.Eof(); query.Next()) {
    FetchTarget target;
    target.levnr1 = query.FieldByName("LEVNR1").AsString();
    target.kliniknr = static_cast<int32_t>(query.FieldByName("KLINIKNR").AsInteger());
    target.personnr = query.FieldByName("PERSONNR").AsString();
    // AgencyClinics selects no REQUESTID or FKLOPNR, so clinic targets keep the empty and 0
    // defaults.
    if (quick) {
      target.requestId = query.FieldByName("REQUESTID").AsString();
      target.fklopnr = static_cast<int32_t>(query.FieldByName("FKLOPNR").AsInteger());
    }
    targets.push_back(std::move(target));
  }
  query.Close();
  return targets;
}

}  // namespace vardbro
