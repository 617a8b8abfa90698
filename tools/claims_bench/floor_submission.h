#pragma once

#include <string>

#include "claims_bench/agency_post.h"
#include "claims_bench/basket_statement.h"
#include "db/odbc/connection.h"
#include "support/test_database.h"

namespace vardbro::claims_bench {

// What every floor client shares.
struct FloorPlan {
  std::string connectionString;
  BasketStatement basket;
  AgencyAccess agency;
  std::string soapAction;
  // A SubmitClaim request of ten treatments in its SOAP envelope, with
  // kRequestIdMark where each exchange puts a request-id of its own.
  std::string envelope;
};

inline constexpr std::string_view kRequestIdMark = "5e0c8a52-ffff-4000-8000-ffffffffffff";

// The counter the floor draws its journal numbers from, apart from vardbro's
// (FK, LOPNR), so that the two never meet in the journal.
void AddFloorCounter(testing::TestDatabase& database);

// The least a basket submission has to do, with nothing of vardbro in the
// way: the basket query, the sent marks of its lines (held until the end),
// a journal row committed before the send, one exchange with the agency,
// and the write-back of journal and basket. One per client thread.
class FloorSubmission {
 public:
  explicit FloorSubmission(const FloorPlan& plan);

  // Empty when the basket went through, else what failed.
  std::string Submit(int basket);

 private:
  int64_t NewJournalRow(const std::string& requestId);

  const FloorPlan& plan_;
  Connection marks_;    // the basket and its sent marks
  Connection journal_;  // the journal and the basket's write-back
  AgencyPost agency_;
};

}  // namespace vardbro::claims_bench
