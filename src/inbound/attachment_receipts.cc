/*
 * Applies FK's receipt for the attachments sent under one request-id. It counts the receipt,
 * matches the waiting command request, and hands the rest to ApplyJournalAnswer with the
 * attachment codes and an error prefix. The callback marks the attachments received, notes the
 * result text and posts and closes the journal row.
 */
#include "inbound/attachment_receipts.h"

#include "db/writeback/attachment_writes.h"
#include "inbound/answer_codes.h"
#include "inbound/journal_answer.h"

namespace vardbro {

namespace {

// The quick-request and processed codes that ApplyJournalAnswer records for attachment receipts.
constexpr JournalAnswerCodes kReceiptCodes{.quickReceived = kQuickAttachmentReceived,
                                           .quickFailed = kQuickAttachmentFailed,
                                           .processed = kAttachmentProcessed};

}  // namespace

void ProcessSendAttachmentResponseV2(AnswerScope& scope, const tanden::GetMessageResponseType& message,
                                     const tanden::SendAttachmentResponse2Type* answer) {
  if (answer == nullptr) return;
  scope.run.counters.attachments++;
  scope.MatchCommandRequest(answer->requestId);
  ApplyJournalAnswer(scope, answer->requestId, kReceiptCodes,
                     "Error in SendAttachmentResponse_v2: ", [&](int32_t journal) {
                       // The part's request-id selects the attachments. The id of the whole
                       // GetMessage answer is stored as FK's message id.
                       MarkAttachmentsReceived(scope.dm.WriteBack(), answer->requestId, message.requestId);
                       scope.NoteResultText(answer->requestId, "OK:");
                       // The journal row is posted and closed only when one was found (a non-zero
                       // number).
                       if (journal != 0) scope.PostAndCloseJournal("OK:");
                     });
}

}  // namespace vardbro
