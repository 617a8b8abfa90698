#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "inbound/answer_scope.h"

namespace vardbro {

// The codes an answer kind leaves on its request's journal row (0: none).
struct JournalAnswerCodes {
  int32_t quickReceived = 0;  // a quick run, before the answer is applied
  int32_t quickFailed = 0;    // a quick run, when it failed
  int32_t processed = 0;      // other runs, once applied (QuickRequestDone)
};

// The common course of an answer to a journaled request: in a quick run its
// arrival is marked; in one database2 transaction the journal row of
// `requestId` is opened (the run's reply id becomes the request-id),
// `write` applies the answer given the journal number, the processed code is
// written, and the kept answer is settled with the commit. A failure rolls
// it all back, is reported as `report` + the message ("GeneralError_"),
// counted for the retry, and marked in a quick run.
void ApplyJournalAnswer(AnswerScope& scope, const std::string& requestId, const JournalAnswerCodes& codes,
                        std::string_view report, const std::function<void(int32_t journal)>& write);

}  // namespace vardbro
