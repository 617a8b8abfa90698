#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/writes/write_back_services.h"

// A basket's claim as the practice database records it: whether the basket
// is sent already, and the marks a submission (or a reversal) writes on the
// basket and its events, read before they are written so that they can be
// put back when FK definitely refused the request. On database1 (a
// reversal's on database2), in the caller's transaction; errors reach the
// caller.
namespace vardbro {

// The claim a basket is marked as sent under (its SKICKATDATUM is set).
struct SentClaim {
  int32_t fklopnr = 0;    // the basket's journal row; 0 when it has none
  std::string requestId;  // that row's request-id; empty when the row is missing
  std::string sentAt;     // SKICKATDATUM, "yyyy-mm-dd hh:mm"
  bool answered = false;  // FK's verdict is on the basket (FKGODKAND)
};
// Nothing when the basket does not exist or is not sent.
std::optional<SentClaim> SentBasketClaim(const WriteBackServices& writeBack, int32_t kundkorgnr);

// The basket's send marks and those of its events, as they were.
struct BasketSendMarks {
  struct Line {
    int32_t handelsenr = 0;
    std::optional<std::string> skickadtillfk;
    std::optional<int64_t> itemid;
  };
  std::optional<int64_t> fklopnr;
  std::optional<std::string> fkgodkand;
  std::vector<Line> lines;
};
BasketSendMarks ReadBasketSendMarks(const WriteBackServices& writeBack, int32_t kundkorgnr);

// FK refused the claim sent under journal row `fklopnr` before accepting it:
// the basket and its events get back the marks they had before (SKICKATDATUM
// NULL), so the clinic can correct the basket and send it again. Only while
// the basket is still sent under that row; false when it is not (an answer or
// an operator moved it on), and then nothing is written.
bool RestoreBasketSendMarks(const WriteBackServices& writeBack, int32_t kundkorgnr, int32_t fklopnr,
                            const BasketSendMarks& before);

// A reversal (database2): the journal row of the basket's earlier reversal
// (REV_FKLOPNR), read before the reversal is marked; and, after FK refused the
// reversal sent under `fklopnr` before accepting it, the basket without the
// reversal (REV_CLAIM_SKICKADDATUM NULL, REV_FKLOPNR as it was), so it can be
// sent again. Only while the basket's reversal is that one and unanswered;
// false when it is not, and then nothing is written.
std::optional<int64_t> BasketReversalJournalRow(const WriteBackServices& writeBack, int32_t kundkorgnr);
bool TakeBackBasketReversal(const WriteBackServices& writeBack, int32_t kundkorgnr, int32_t fklopnr,
                            std::optional<int64_t> before);

}  // namespace vardbro
