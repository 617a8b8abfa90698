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

// A new journal row on database2 in a unit of its own: the number comes from
// the counter ("FK", "LOPNR"), which commits before the row is written. A quick
// request gets its clinic and poll count 0.
// Gives the number, which the exchange sending the request keeps as its
// journal row.
// Raises when no number could be drawn, so that no row is ever written under
// the counter's failure value.
int32_t DrawJournalRow(DataModule& dm, std::string_view requestId, std::string_view message, bool quickRequest,
                       int32_t clinicNumber);
// Inserts the row with that number in whatever transaction database2 has open.
void InsertJournalRow(DataModule& dm, int32_t journalRow, std::string_view requestId, std::string_view message,
                      bool quickRequest, int32_t clinicNumber);

// After a send, in the caller's database2 transaction: archives the row's text
// and writes the new one; status, patient and treatments only when given.
// Does nothing unless the number names exactly one row.
void UpdateJournalRowAfterSend(DataModule& dm, int32_t journalRow, std::string_view message, std::string_view status,
                               int32_t patientNumber, std::string_view therapies);

// After a failed send, on database3 in a unit of its own: updates the
// row of journalRow or, when there is none, inserts one under a new number
// (written back into journalRow). Never raises: a failure is rolled back and
// logged, and the number given back is then not a journal row.
void RecordJournalFailure(DataModule& dm, int32_t& journalRow, std::string_view requestId, std::string_view status,
                          std::string_view message);

// The request-id of the journal row with that number; nothing when there is
// no such row (database2).
std::optional<std::string> RequestIdOfJournalRow(DataModule& dm, int32_t journalRow);

// An answer came for the exchange of journal row `journal`: an error text an
// earlier attempt left in its MESSAGESTATUS no longer holds and is cleared
// (database2, joining the unit open there or in one of its own). Nothing when
// no row has that number.
void ClearJournalMessageStatus(DataModule& dm, int32_t journal);

// MESSAGESTATUS := error on every row of the request-id (database3, in a unit
// of its own).
void SetJournalMessageStatus(DataModule& dm, std::string_view error, std::string_view requestId);

// The answer to a request, inside the caller's database2 transaction: the
// first finds the row by request-id and stays on it (gives its FKLOPNR, or 0
// when there is none); the second archives its text and writes FK's.
int32_t OpenJournalRowOfAnswer(DataModule& dm, std::string_view requestId);
void WriteAnswerToJournalRow(DataModule& dm, std::string_view fkMessage, std::string_view messageStatus);

// Copies the current FKMESSAGE of the row into FKMESSAGES as its next archived
// text (LOPNR 1, 2, …), on the caller's connection. Nothing when the row does
// not exist.
void ArchiveJournalMessage(DataModule& dm, Connection& connection, int32_t fklopnr, int riktning);

}  // namespace vardbro
