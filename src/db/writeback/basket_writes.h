#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/writes/write_back_services.h"

// Cash-desk baskets (M_KUNDKORG) and their events (M_HANDELSE): sent, the
// validation's amount, reversals and the per-line verdicts. In the caller's
// transaction; errors reach the caller. The claim answer with its voucher is
// in claim_answer.h, a submission's marks undone in basket_send_marks.h.
namespace vardbro {

// The basket goes as the claim of that journal row: FKLOPNR, SKICKATDATUM :=
// now, FKGODKAND cleared (Database1, with its events' marks). Only a basket
// that is not sent already (SKICKATDATUM NULL) is marked; false when there
// was none, a second submission of the same basket for one.
bool M_Kundkorg_Update_AfterSentSubToFK(const WriteBackServices& writeBack, int32_t iFKLopNr, int32_t iKundKorgNr);
// The basket's event of the therapy was (sStatus "T") or was not ("F") sent,
// under that item-id (Database1).
void M_Handelse_Update_SkickatFK_2b(const WriteBackServices& writeBack, int32_t iItemId, std::string_view sStatus,
                                    int32_t iUnikNr, int32_t iKundKorgNr);
// SKICKADTILLFK := 'F' on the basket's event of the therapy (Database1).
void M_Handelse_Update_SetNotSentToFK(const WriteBackServices& writeBack, int32_t iUnikNr, int32_t iKundKorgNr);
// The validation's answer on the basket: FKLOPNR and VALIDATECLAIMAMOUNT
// (an amount text, "." as decimal separator); a sent basket keeps the
// FKLOPNR of its claim. Throws std::runtime_error when
// there is no such basket, std::invalid_argument when the text is no amount.
void Kundkorg_Edit(const WriteBackServices& writeBack, int32_t iKundKorgNr, int32_t iFKLopNr,
                   std::string_view sClaimAmount);
// A reversal goes for the basket (its number as text):
// REV_CLAIM_SKICKADDATUM := now, REV_FKLOPNR := the reversal's journal number.
// Only a basket without a reversal (REV_CLAIM_SKICKADDATUM NULL) is marked;
// false when there was none.
bool M_Kundkorg_Update_AfterSentRevClaimToFK(const WriteBackServices& writeBack, int32_t iFKLopNr,
                                             std::string_view sKundkorgNr);
// FK's answer to the reversal on the basket of that reversal journal number:
// answer date (now), status and correction case id; the basket's negative
// (cancelling) voucher gets MAKULERAD := now.
void M_Kundkorg_Update_AfterRevClaimFromFK(const WriteBackServices& writeBack, int32_t iFKLopNr,
                                           std::string_view sCorrCaseId, std::string_view sRevStatus);
// FK's verdict on one line of a claimed basket.
struct ItemVerdict {
  int32_t itemId = 0;
  std::string status;
  std::string comment;
};
// FK's verdicts on the lines of a claimed basket, in the order of the answer:
// STATUS (when given: a status FK's answer did not make known leaves it) and
// REIMBURSMENTCOMMENT of the event with each item-id, when exactly one event
// of the basket has it (otherwise nothing). An item-id the answer
// names twice gets its last verdict. One statement for the whole answer.
void M_Handelse_Update(const WriteBackServices& writeBack, int32_t iKundkorg, const std::vector<ItemVerdict>& verdicts);

}  // namespace vardbro
