/*
 * Writes a claim answer on a basket and, when bookkeeping is switched on, posts a voucher for an
 * amount that the write reports as newly paid. The return value is the denial flag taken from the
 * write.
 */
#include "settlement/claim_settlement.h"

#include "bookkeeping/booking_rt.h"
#include "db/writeback/claim_answer.h"
#include "settlement/voucher_posting.h"

namespace vardbro {

bool SettleClaimAnswer(const WriteBackServices& writeBack, const BookkeepingServices& bookkeeping, int32_t journalRow,
                       std::string_view approval, std::string_view status, std::string_view claimId,
                       std::string_view claimAmount) {
  const BasketClaimAnswer written =
      WriteClaimAnswerOnBasket(writeBack, journalRow, approval, status, claimId, claimAmount);
  // Both conditions must hold. A repeated or changed amount yields no newlyPaid, so it is never
  // posted twice.
  if (bookkeeping.postingSwitchedOn && written.newlyPaid) {
    PostAgencyVoucher(writeBack, bookkeeping, VoucherBasket{journalRow, {}}, *written.newlyPaid,
                      kBookingKindApprovedCashDeskClaim, kClaimAnswerRoutine);
  }
  return written.denied;
}

}  // namespace vardbro
