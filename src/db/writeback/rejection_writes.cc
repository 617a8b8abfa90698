/*
 * Marks rows on database2 as rejected by FK with plain RunStatement updates. Application and form
 * updates first count the rows with the journal number and write only when there is exactly one;
 * the attachment and basket updates touch every matching row, none included.
 */
#include "db/writeback/rejection_writes.h"

#include <string>

#include "db/query/statement_runner.h"

namespace vardbro {

namespace {

// Callers here pass literal table names; the count is compared to 1, so zero and duplicate rows
// both give false.
bool ExactlyOne(const WriteBackServices& writeBack, const std::string& table, int32_t fklopnr) {
  return RunStatement(writeBack.database2, "SELECT COUNT(*) FROM " + table + " WHERE FKLOPNR = ?",
                      {BoundValue::Integer(fklopnr)})
             .rows.at(0)
             .at(0)
             .AsInteger() == 1;
}

}  // namespace

void MarkAttachmentsRejected(const WriteBackServices& writeBack, std::string_view requestId) {
  RunStatement(writeBack.database2, "UPDATE FK_ATTACHMENTS SET E_STATUS = 'E' WHERE REQUESTID = ?",
               {BoundValue::Text(requestId)});
}

void MarkStbApplicationRejected(const WriteBackServices& writeBack, int32_t fklopnr, std::string_view texts) {
  if (!ExactlyOne(writeBack, "PATFHPSTB", fklopnr)) return;
  RunStatement(writeBack.database2, "UPDATE PATFHPSTB SET ASTATUS = 'E', MOTTAGENTEXT = ? WHERE FKLOPNR = ?",
               {BoundValue::Text(texts), BoundValue::Integer(fklopnr)});
}

void MarkFormRejected(const WriteBackServices& writeBack, int32_t fklopnr) {
  if (!ExactlyOne(writeBack, "PATFHP", fklopnr)) return;
  RunStatement(writeBack.database2, "UPDATE PATFHP SET STATUS = 'E' WHERE FKLOPNR = ?", {BoundValue::Integer(fklopnr)});
}

void MarkBasketNotSent(const WriteBackServices& writeBack, int32_t fklopnr) {
  RunStatement(writeBack.database2, "UPDATE M_KUNDKORG SET SKICKATDATUM = NULL WHERE FKLOPNR = ?",
               {BoundValue::Integer(fklopnr)});
}

}  // namespace vardbro
