#pragma once

#include <cstdint>
#include <string>

namespace vardbro {

// The answer counters of one fetch run, cleared at every organisation slot.
// A claim answer counts twice: as a claim answer and as an answer that
// updated a claim.
struct FetchCounters {
  int32_t AntalUppdaterade = 0;
  int32_t AntalSubmitClaim = 0;
  int32_t AntalFhpSvar = 0;
  int32_t AntalFhpSTBSvar = 0;
  int32_t AntalSamlRakn = 0;
  int32_t AntalErrors = 0;
  // Subscription answers are not processed; nothing counts here.
  int32_t AntalAbonnemang = 0;
  int32_t AntalReverseClaim = 0;
  int32_t AntalSendAttachMent = 0;

  void ClearAll() { *this = FetchCounters{}; }
  int32_t Total() const;
  // "Fetch_AllMessages finished: " and a line per counter, the slot's summary.
  std::string Summary() const;
};

}  // namespace vardbro
