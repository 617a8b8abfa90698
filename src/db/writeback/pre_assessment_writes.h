#pragma once

#include <cstdint>
#include <string_view>

#include "db/writes/write_back_services.h"

// The pre-assessment form of a treatment plan (PATFHP): sent, not sent at all,
// and FK's answer. All on database2, in the caller's transaction; database
// errors reach the caller.
namespace vardbro {

// FKLOPNR and SKICKATDATUM := now on the plan's forms not sent yet.
void MarkFormsSent(const WriteBackServices& writeBack, int32_t planNumber, int32_t journalRow);
// The plan is not sent to FK at all: sent, answered (now) and not approved
// ('F') in one step, on the forms not sent yet.
void MarkFormsNotApproved(const WriteBackServices& writeBack, int32_t planNumber, int32_t journalRow);
// The plan's forms marked as sent under the journal row before the send,
// still unanswered, when FK did not get them. Refused by FK: answered now
// and not approved ('F'). Never reached FK: not sent (SKICKATDATUM
// emptied), FKLOPNR kept, so the next run sends them under the same journal
// row and request-id. False, and nothing written, when no form is so any
// more (FK's answer came meanwhile).
bool CloseRefusedForms(const WriteBackServices& writeBack, int32_t planNumber, int32_t journalRow);
bool MarkFormsNotSent(const WriteBackServices& writeBack, int32_t planNumber, int32_t journalRow);
// A special-dental-care application (PATFHPSTB, by plan and LOPNR) sent
// under the journal row: SKICKAD := now and the answer's columns emptied; a
// refused one (FK's fault) also gets ASTATUS "E".
void MarkStbApplicationSent(const WriteBackServices& writeBack, int32_t planNumber, int32_t rowNumber,
                            int32_t journalRow, bool refused);
// The application marked as sent under the journal row before the send,
// still without any answer, when FK did not get it: refused by FK, ASTATUS
// "E"; never reached FK, not sent (SKICKAD emptied, FKLOPNR kept for the
// next run). False, and nothing written, when it is not so any more.
bool CloseRefusedStbApplication(const WriteBackServices& writeBack, int32_t planNumber, int32_t rowNumber,
                                int32_t journalRow);
bool MarkStbApplicationNotSent(const WriteBackServices& writeBack, int32_t planNumber, int32_t rowNumber,
                               int32_t journalRow);
// FK's decision on the special-dental-care application with that journal
// number: ASTATUS := letter (when given: a decision FK's answer did not make
// known leaves it), STBID := stbId and, for a final decision (A, D),
// BESVARAD := now and BESVARADTEXT := text, for M (more to come) MOTTAGEN and
// MOTTAGENTEXT. False, and nothing written, unless exactly one application
// has the number. On database2, in the caller's transaction.
bool WriteStbApplicationAnswer(const WriteBackServices& writeBack, int32_t journalRow, std::string_view letter,
                               std::string_view stbId, std::string_view text);
// FK's answer on the form with that journal number: CLAIMID := claimId,
// BESVARAD := now, STATUS and FKGODKAND when given. Gives the form's
// TERAPIPLANNR. Throws std::runtime_error when no form has the number.
int32_t WriteFormAnswer(const WriteBackServices& writeBack, int32_t journalRow, std::string_view claimId,
                        std::string_view status, std::string_view approval);

}  // namespace vardbro
