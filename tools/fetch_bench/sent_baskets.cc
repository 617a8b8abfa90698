/*
 * Prepares cash-desk baskets as they stand once their claim was sent, and builds the answer the
 * simulator queues for each. AddSentBaskets creates the baskets, then adds one journal row per
 * basket with the basket number as FKLOPNR. It links each basket to that row and numbers and marks
 * its lines. RequestIdOf builds the request-id that ties the journal row, the queued answer and
 * the lookups that apply it.
 */
#include "fetch_bench/sent_baskets.h"

#include <cstdio>

#include "claims_bench/bench_baskets.h"

namespace vardbro::fetch_bench {

void AddSentBaskets(testing::TestDatabase& database, int first, int count) {
  claims_bench::AddBaskets(database, first, count);
  const std::string last = std::to_string(first + count - 1);
  const std::string range = " BETWEEN " + std::to_string(first) + " AND " + last;
  // The request-id ends in the basket number zero-padded to 12 characters, as RequestIdOf builds
  // it: basket 30000 ends in 000000030000.
  database.Execute(
      "INSERT INTO FK (FKLOPNR, REQUESTID, FKMESSAGE, TID, KLINIKNR, QUICKREQUESTCOUNT) SELECT b, "
      "'5e0c8a52-0000-4000-8000-' || lpad(b::text, 12, '0'), 'OK:', TIMESTAMP '2026-11-24 16:05', 1, 0 "
      "FROM generate_series(" +
      std::to_string(first) + ", " + last + ") AS b");
  database.Execute(
      "UPDATE M_KUNDKORG SET FKLOPNR = KUNDKORGNR, SKICKATDATUM = TIMESTAMP '2026-11-24 16:05' "
      "WHERE KUNDKORGNR" +
      range);
  database.Execute(
      "UPDATE M_HANDELSE SET SKICKADTILLFK = 'T', ITEMID = HANDELSENR - KUNDKORGNR * 10 + 1 "
      "WHERE KUNDKORGNR" +
      range);
  database.Execute("ANALYZE");
}

std::string RequestIdOf(int basket) {
  char id[40];
  std::snprintf(id, sizeof(id), "5e0c8a52-0000-4000-8000-%012d", basket);
  return id;
}

std::string ApprovedAnswerSlot(int basket) {
  const std::string requestId = RequestIdOf(basket);
  std::string slot = "<SubmitClaimResponse.v4 request-id=\"" + requestId + "\"><claim-id>" +
                     std::to_string(900000 + basket) + "</claim-id><claim-status>A</claim-status><claim-amount>" +
                     kApprovedAmount + "</claim-amount>";
  for (int item = 1; item <= claims_bench::kLinesPerBasket; ++item) {
    slot += "<item-result item-id=\"" + std::to_string(item) + "\"><status>A</status></item-result>";
  }
  return slot + "</SubmitClaimResponse.v4>";
}

}  // namespace vardbro::fetch_bench
