#include "settlement/payment_settlement.h"

#include <optional>
#include <string>

#include "bookkeeping/booking_rt.h"
#include "db/writeback/payment_writes.h"
#include "settlement/voucher_posting.h"

namespace vardbro {

void FKBetClaim2b_Write(const WriteBackServices& writeBack, const BookkeepingServices& bookkeeping,
                        std::string_view sPaymentId, std::string_view sClaimId, std::string_view sClaimAmount,
                        std::string_view sForeignIdNr, std::string_view sSSN, std::string_view sOrgClaimId,
                        bool makulerad) {
  const PaidClaimWrite written =
      WritePaidClaim(writeBack, sPaymentId, sClaimId, sClaimAmount, sForeignIdNr, sSSN, sOrgClaimId);
  if (bookkeeping.postingSwitchedOn && written.isNew) {
    const Currency amount = written.amount;
    const Currency magnitude{amount.units < 0 ? -amount.units : amount.units};
    const Currency posted = makulerad ? Currency{-magnitude.units} : amount;
    const std::string basketClaimId(sOrgClaimId.empty() ? sClaimId : sOrgClaimId);
    PostFKVoucher(writeBack, bookkeeping, VoucherBasket{std::nullopt, basketClaimId}, posted, kBookingKindFkPayment,
                  "FKBetClaim2b_Write");
  }
}

}  // namespace vardbro
