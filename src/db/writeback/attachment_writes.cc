/*
 * Issues the UPDATEs that record an attachment's progress with FK on database2. Files are marked
 * sent or failed by ATTLOPNR and LOPNR. The attachment gets its request-id and its send date. A
 * receipt marks every attachment under a request-id as answered. Each function binds its values as
 * parameters and runs one statement through RunStatement, and it leaves the transaction and any
 * error to the caller.
 */
#include "db/writeback/attachment_writes.h"

#include <string>

#include "db/query/database_time.h"
#include "db/query/statement_runner.h"
#include "util/text.h"

namespace vardbro {

namespace {

// FK_ATTACHMENTITEMS.FELMSG is varchar(1000).
constexpr size_t kErrorMessageColumn = 1000;

}  // namespace

void MarkAttachmentItemSent(const WriteBackServices& writeBack, int32_t attlopnr, int32_t lopnr) {
  RunStatement(writeBack.database2, "UPDATE FK_ATTACHMENTITEMS SET E_STATUS = 'S' WHERE ATTLOPNR = ? AND LOPNR = ?",
               {BoundValue::Integer(attlopnr), BoundValue::Integer(lopnr)});
}

void MarkAttachmentItemFailed(const WriteBackServices& writeBack, int32_t attlopnr, int32_t lopnr,
                              std::optional<int32_t> errorCode, std::string_view errorMessage) {
  // The text is cut to the column's 1000 UTF-16 units, so a long message fits FELMSG; "å" followed
  // by 1200 x's keeps "å" and 999 x's.
  const std::string message = CutToUtf16Units(std::string(errorMessage), kErrorMessageColumn);
  // FELKOD is always overwritten, so a failure without a code clears an earlier code instead of
  // leaving it beside the new text.
  RunStatement(writeBack.database2,
               "UPDATE FK_ATTACHMENTITEMS SET E_STATUS = 'E', FELKOD = ?, FELMSG = ? WHERE ATTLOPNR = ? AND LOPNR = ?",
               {BoundValue::IntegerOrNull(errorCode), BoundValue::Text(message), BoundValue::Integer(attlopnr),
                BoundValue::Integer(lopnr)});
}

void SetAttachmentRequestId(const WriteBackServices& writeBack, int32_t patientnr, int32_t lopnr,
                            std::string_view requestId) {
  RunStatement(writeBack.database2, "UPDATE FK_ATTACHMENTS SET REQUESTID = ? WHERE PATIENTNR = ? AND LOPNR = ?",
               {BoundValue::Text(requestId), BoundValue::Integer(patientnr), BoundValue::Integer(lopnr)});
}

void MarkAttachmentSent(const WriteBackServices& writeBack, int32_t patientnr, int32_t lopnr) {
  RunStatement(
      writeBack.database2, "UPDATE FK_ATTACHMENTS SET SKICKAD = ? WHERE PATIENTNR = ? AND LOPNR = ?",
      {BoundValue::Moment(DatabaseToday(writeBack.clock)), BoundValue::Integer(patientnr), BoundValue::Integer(lopnr)});
}

void MarkAttachmentsReceived(const WriteBackServices& writeBack, std::string_view requestId,
                             std::string_view responseId) {
  RunStatement(
      writeBack.database2, "UPDATE FK_ATTACHMENTS SET RESPONSEID = ?, BESVARAD = ?, E_STATUS = 'G' WHERE REQUESTID = ?",
      {BoundValue::Text(responseId), BoundValue::Moment(DatabaseNow(writeBack.clock)), BoundValue::Text(requestId)});
}

}  // namespace vardbro
