#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vardbro {

// The answer counters of one fetch run, cleared at every organisation slot.
// A claim answer counts twice: as a claim answer and as an answer that
// updated a claim.
struct FetchCounters {
  int32_t updated = 0;
  int32_t claims = 0;
  int32_t preAssessments = 0;
  int32_t stbPreAssessments = 0;
  int32_t paymentSpecifications = 0;
  int32_t errors = 0;
  // Subscription answers are not processed; nothing counts here.
  int32_t subscriptions = 0;
  int32_t reversals = 0;
  int32_t attachments = 0;

  void ClearAll() { *this = FetchCounters{}; }
  int32_t Total() const;
  // The counters of the summary, in its order, each with the name it has
  // there ("SubmitClaims", …, "Felaktiga poster").
  std::vector<std::pair<std::string, int>> ByKind() const;
  // "Fetch_AllMessages finished: " and a line per counter, the slot's summary.
  std::string Summary() const;
};

}  // namespace vardbro
