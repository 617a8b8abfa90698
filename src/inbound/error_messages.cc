/*
 * Applies FK's rejection of a queued request through ApplyJournalAnswer, so the rejection marks
 * and the journal close share one transaction with the settling of the kept answer. The error
 * texts and details are built once, before the transaction, and feed both the log line for an
 * unknown request and the journal row.
 */
#include "inbound/error_messages.h"

#include <string>

#include "db/journal/basket_lookups.h"
#include "db/writeback/rejection_writes.h"
#include "inbound/answer_codes.h"
#include "inbound/journal_answer.h"
#include "operations/request/result_texts.h"
#include "settlement/claim_settlement.h"

namespace vardbro {

namespace {

// A basket rejected with this code may be submitted again.
constexpr std::string_view kSendAgain = "002";

// Only a quick run's arrival is marked; with no failed or processed code, a failure writes nothing
// more on the polled row.
constexpr JournalAnswerCodes kErrorCodes{.quickReceived = kQuickErrorMessage, .quickFailed = 0, .processed = 0};

}  // namespace

void ProcessErrorMessage(AnswerScope& scope, const tanden::ErrorMessageType* answer) {
  if (answer == nullptr) return;
  DataModule& dm = scope.dm;
  scope.run.counters.errors++;
  const std::string texts = ErrorTextList(answer->error);
  const std::string details = ErrorDetailList(answer->error);
  scope.MatchCommandRequest(answer->requestId);
  ApplyJournalAnswer(scope, answer->requestId, kErrorCodes, "Error in Process_ErrorMessage: ", [&](int32_t journal) {
    // Journal 0 means no row was found. The request is only logged, and the transaction still
    // commits with the kept answer settled.
    if (journal == 0) {
      dm.LogError("Missing requestID in FK: " + answer->requestId + ", Error: " + texts + details, "GeneralError_");
      return;
    }
    const bool basket = BasketExistsForRequest(dm, answer->requestId);
    if (basket) SettleClaimAnswer(dm.WriteBack(), dm.Bookkeeping(), journal, "F", "", "", "");
    MarkAttachmentsRejected(dm.WriteBack(), answer->requestId);
    MarkStbApplicationRejected(dm.WriteBack(), journal, texts);
    MarkFormRejected(dm.WriteBack(), journal);
    scope.NoteResultText(answer->requestId, "ERROR:" + texts);
    scope.PostAndCloseJournal(texts, texts + details);
    // This runs after the rejection marks, so such a basket is first set "F" and then marked not
    // sent. Only the first error's code counts.
    if (basket && !answer->error.empty() && answer->error.front().errorCode == kSendAgain) {
      MarkBasketNotSent(dm.WriteBack(), journal);
    }
  });
}

}  // namespace vardbro
