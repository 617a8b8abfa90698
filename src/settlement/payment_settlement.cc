/*
 * Writes a claim FK paid. When bookkeeping posting is on and the write found the claim new to the
 * payment, it also posts the amount as an FK payment voucher through PostAgencyVoucher, on the
 * same write-back services. Rewriting a known claim never posts again.
 */
#include "settlement/payment_settlement.h"

#include <optional>
#include <string>

#include "bookkeeping/booking_rt.h"
#include "db/writeback/payment_writes.h"
#include "settlement/voucher_posting.h"

namespace vardbro {

void SettlePaidClaim(const WriteBackServices& writeBack, const BookkeepingServices& bookkeeping,
                     std::string_view paymentId, std::string_view claimId, std::string_view claimAmount,
                     std::string_view foreignIdNumber, std::string_view personalNumber,
                     std::string_view originalClaimId, bool makulerad) {
  const PaidClaimWrite written =
      WritePaidClaim(writeBack, paymentId, claimId, claimAmount, foreignIdNumber, personalNumber, originalClaimId);
  if (bookkeeping.postingSwitchedOn && written.isNew) {
    const Currency amount = written.amount;
    // A cancelled payment always posts negative: 250 and -250 both post -250, while an uncancelled
    // -75.5 posts as given.
    const Currency magnitude{amount.units < 0 ? -amount.units : amount.units};
    const Currency posted = makulerad ? Currency{-magnitude.units} : amount;
    // A cancelling claim names the claim it cancels as its original, so the voucher goes on that
    // claim's basket; with no original, the claim's own id picks the basket.
    const std::string basketClaimId(originalClaimId.empty() ? claimId : originalClaimId);
    PostAgencyVoucher(writeBack, bookkeeping, VoucherBasket{std::nullopt, basketClaimId}, posted, kBookingKindFkPayment,
                      "FKBetClaim2b_Write");
  }
}

}  // namespace vardbro
