#include "db/writeback/attachment_writes.h"

#include <string>

#include "db/query/database_time.h"
#include "db/query/statement_runner.h"

namespace vardbro {

namespace {

BoundValue Integer(int64_t value) { return {ParamType::Integer, FieldValue::Integer(value)}; }
BoundValue Text(std::string_view value) { return {ParamType::Text, FieldValue::Text(std::string(value))}; }
BoundValue Moment(const DateTimeValue& value) { return {ParamType::DateTime, FieldValue::DateTime(value)}; }

}  // namespace

void AttachmentItem_Mark(TDM2& dm, int32_t attlopnr, int32_t lopnr, std::string_view status,
                         std::string_view errorCode, std::string_view errorMessage) {
  RunStatement(dm.Database2,
               "UPDATE FK_ATTACHMENTITEMS SET E_STATUS = ?, FELKOD = ?, FELMSG = ? WHERE ATTLOPNR = ? AND LOPNR = ?",
               {Text(status), Text(errorCode), Text(errorMessage.substr(0, 1000)), Integer(attlopnr), Integer(lopnr)});
}

void Attachment_SetRequestId(TDM2& dm, int32_t patientnr, int32_t lopnr, std::string_view requestId) {
  RunStatement(dm.Database2, "UPDATE FK_ATTACHMENTS SET REQUESTID = ? WHERE PATIENTNR = ? AND LOPNR = ?",
               {Text(requestId), Integer(patientnr), Integer(lopnr)});
}

void Attachment_MarkSent(TDM2& dm, int32_t patientnr, int32_t lopnr) {
  RunStatement(dm.Database2, "UPDATE FK_ATTACHMENTS SET SKICKAD = ? WHERE PATIENTNR = ? AND LOPNR = ?",
               {Moment(DatabaseToday(dm.clock())), Integer(patientnr), Integer(lopnr)});
}

void Attachments_MarkReceived(TDM2& dm, std::string_view requestId, std::string_view responseId) {
  RunStatement(dm.Database2,
               "UPDATE FK_ATTACHMENTS SET RESPONSEID = ?, BESVARAD = ?, E_STATUS = 'G' WHERE REQUESTID = ?",
               {Text(responseId), Moment(DatabaseNow(dm.clock())), Text(requestId)});
}

}  // namespace vardbro
