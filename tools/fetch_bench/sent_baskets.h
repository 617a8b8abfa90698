#pragma once

#include <cstdint>
#include <string>

#include "support/test_database.h"

namespace vardbro::fetch_bench {

// Cash-desk baskets numbered from `first` (claims_bench::AddBaskets) as they
// stand once the claim command sent them: each with its journal row (FKLOPNR
// = the basket number, a request-id of its own, FK's receipt "OK:") and its
// lines marked sent with item-ids 1 … 10.
void AddSentBaskets(testing::TestDatabase& database, int first, int count);

// The request-id of a sent basket's claim.
std::string RequestIdOf(int basket);

// FK's queued answer to that claim: approved, the amount of its ten lines,
// every line approved (SubmitClaimResponse.v4, as the simulator's queue
// takes it).
std::string ApprovedAnswerSlot(int basket);

// The amount that answer pays, as text and in 1/10000.
inline constexpr const char* kApprovedAmount = "6540.00";
inline constexpr int64_t kApprovedAmountUnits = 65'400'000;

}  // namespace vardbro::fetch_bench
