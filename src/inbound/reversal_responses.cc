/*
 * Handles FK's reversal answers in either version the same way. Each answer counts one reversal
 * and one update. It then passes its request-id, the reversal answer codes and an error prefix to
 * ApplyJournalAnswer. The callback it gives writes the basket's reversal answer and closes the
 * journal row with "OK:".
 */
#include "inbound/reversal_responses.h"

#include <string>

#include "db/writeback/basket_writes.h"
#include "inbound/answer_codes.h"
#include "inbound/journal_answer.h"
#include "tanden/model/status_letters.h"

namespace vardbro {

namespace {

// These are the three answer codes for a reversal: quick receipt, quick failure and processed.
constexpr JournalAnswerCodes kReversalCodes{
    .quickReceived = kQuickReversalReceived, .quickFailed = kQuickReversalFailed, .processed = kReversalProcessed};

void ProcessReversal(AnswerScope& scope, const tanden::ReverseClaimResponseType& answer, std::string_view report) {
  scope.run.counters.reversals++;
  scope.run.counters.updated++;
  ApplyJournalAnswer(scope, answer.requestId, kReversalCodes, report, [&](int32_t journal) {
    // A journal number of zero means that no row matched the request-id. Throwing here leaves the
    // basket unwritten.
    if (journal == 0) throw std::runtime_error("no journal row has the request-id \"" + answer.requestId + "\"");
    // An absent correction case id is written as an empty text. The status goes in as its letter.
    WriteBasketReversalAnswer(scope.dm.WriteBack(), journal,
                              answer.correctionCaseId ? answer.correctionCaseId->Text() : "",
                              tanden::ReverseStatusLetter(answer.status));
    scope.NoteResultText(answer.requestId, "OK:");
    scope.PostAndCloseJournal("OK:");
  });
}

}  // namespace

void ProcessReverseClaimResponseV1(AnswerScope& scope, const tanden::ReverseClaimResponseType* answer) {
  if (answer != nullptr) ProcessReversal(scope, *answer, "Error in Process_ReverseClaimResponse_v2: ");
}

void ProcessReverseClaimResponseV2(AnswerScope& scope, const tanden::ReverseClaimResponse2Type* answer) {
  if (answer != nullptr) ProcessReversal(scope, *answer, "Error in Process_ReverseClaimResponse_v3: ");
}

}  // namespace vardbro
