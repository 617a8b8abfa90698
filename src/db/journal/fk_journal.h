#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/data_module.h"

// The FK journal: one row of table FK per exchange with FK, found again by
// its number (FKLOPNR) or request-id; earlier texts of a row are archived in
// FKMESSAGES before they are overwritten.
namespace vardbro {

// Direction of an archived text: replaced after a send, or by an answer.
inline constexpr int kArchivedAfterSend = 1;
inline constexpr int kArchivedByAnswer = 2;

// A new journal row on Database2 in a unit of its own: the number comes from
// the counter ("FK", "LOPNR"), which commits before the row is written. A quick
// request gets its clinic and poll count 0.
// Gives the number, which the exchange sending the request keeps as its
// journal row.
// Raises when no number could be drawn, so that no row is ever written under
// the counter's failure value.
int32_t FK_GetNewLopNr(DataModule& dm, std::string_view sRequestId, std::string_view sMessage, bool bUseQuickRequest,
                       int32_t iKlinikNr);
// Inserts the row with that number in whatever transaction Database2 has open.
void FK_Insert_DB2(DataModule& dm, int32_t iFKLopNr, std::string_view sRequestId, std::string_view sMessage,
                   bool bUseQuickRequest, int32_t iKlinikNr);

// After a send, in the caller's Database2 transaction: archives the row's text
// and writes the new one; status, patient and treatments only when given.
// Does nothing unless the number names exactly one row.
void FK_Update_DB2(DataModule& dm, int32_t iFKLopNr, std::string_view sMessage, std::string_view sStatus,
                   int32_t iPatientNr, std::string_view sTerapi);

// After a failed send, on Database3 in a unit of its own: updates the
// row of iFKLopNr or, when there is none, inserts one under a new number
// (written back into iFKLopNr). Never raises: a failure is rolled back and
// logged, and the number given back is then not a journal row.
void FK_Write_DB3(DataModule& dm, int32_t& iFKLopNr, std::string_view sRequestId, std::string_view sStatus,
                  std::string_view sMessage);

// The request-id of the journal row with that number; nothing when there is
// no such row (Database2).
std::optional<std::string> FK_RequestIdOf(DataModule& dm, int32_t iFKLopNr);

// An answer came for the exchange of journal row `journal`: an error text an
// earlier attempt left in its MESSAGESTATUS no longer holds and is cleared
// (Database2, joining the unit open there or in one of its own). Nothing when
// no row has that number.
void ClearJournalMessageStatus(DataModule& dm, int32_t journal);

// MESSAGESTATUS := sError on every row of the request-id (Database3, in a unit
// of its own).
void FK_Update_MessageStatus(DataModule& dm, std::string_view sError, std::string_view sRequestId);

// The answer to a request, inside the caller's Database2 transaction: Open
// finds the row by request-id and stays on it (gives its FKLOPNR, or 0 when
// there is none); PostAndClose archives its text and writes FK's.
int32_t FK_Update_AfterAnswerFK_Open(DataModule& dm, std::string_view sRequestId);
void FK_Update_AfterAnswerFK_PostAndClose(DataModule& dm, std::string_view sFKMessage, std::string_view sMessageStatus);

// Copies the current FKMESSAGE of the row into FKMESSAGES as its next archived
// text (LOPNR 1, 2, …), on the caller's connection. Nothing when the row does
// not exist.
void ArchiveFKMessage(DataModule& dm, Connection& connection, int32_t fklopnr, int riktning);

}  // namespace vardbro
