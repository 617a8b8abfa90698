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
// now, FKGODKAND cleared (database1, with its events' marks). Only a basket
// that is not sent already (SKICKATDATUM NULL) is marked; false when there
// was none, a second submission of the same basket for one.
bool MarkBasketSent(const WriteBackServices& writeBack, int32_t journalRow, int32_t basketNumber);
// The basket's event of the therapy was (status "T") or was not ("F") sent,
// under that item-id (database1).
void SetEventSent(const WriteBackServices& writeBack, int32_t itemId, std::string_view status, int32_t therapyNumber,
                  int32_t basketNumber);
// SKICKADTILLFK := 'F' on the basket's event of the therapy (database1).
void MarkEventNotSent(const WriteBackServices& writeBack, int32_t therapyNumber, int32_t basketNumber);
// The validation's answer on the basket: FKLOPNR and VALIDATECLAIMAMOUNT
// (an amount text, "." as decimal separator); a sent basket keeps the
// FKLOPNR of its claim. Throws std::runtime_error when
// there is no such basket, std::invalid_argument when the text is no amount.
void SetBasketClaimAnswer(const WriteBackServices& writeBack, int32_t basketNumber, int32_t journalRow,
                          std::string_view claimAmount);
// A reversal goes for the basket (its number as text):
// REV_CLAIM_SKICKADDATUM := now, REV_FKLOPNR := the reversal's journal number.
// Only a basket without a reversal (REV_CLAIM_SKICKADDATUM NULL) is marked;
// false when there was none.
bool MarkBasketReversalSent(const WriteBackServices& writeBack, int32_t journalRow, std::string_view basketNumber);
// FK's answer to the reversal on the basket of that reversal journal number:
// answer date (now), status and correction case id; the basket's negative
// (cancelling) voucher gets MAKULERAD := now.
void WriteBasketReversalAnswer(const WriteBackServices& writeBack, int32_t journalRow,
                               std::string_view correctionCaseId, std::string_view reversalStatus);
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
void SetEventVerdicts(const WriteBackServices& writeBack, int32_t basketNumber,
                      const std::vector<ItemVerdict>& verdicts);

}  // namespace vardbro
