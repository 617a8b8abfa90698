#include "settlement/payment_settlement.h"

#include <optional>
#include <string>

#include "bookkeeping/booking_rt.h"
#include "db/writeback/payment_writes.h"
#include "settlement/voucher_posting.h"

namespace vardbro {

void FKBetClaim2b_Write(TDM2& dm, std::string_view sPaymentId, std::string_view sClaimId, std::string_view sClaimAmount,
                        std::string_view sForeignIdNr, std::string_view sSSN, std::string_view sOrgClaimId,
                        bool makulerad) {
  const PaidClaimWrite written = WritePaidClaim(dm, sPaymentId, sClaimId, sClaimAmount, sForeignIdNr, sSSN, sOrgClaimId);
  if (dm.lBokforing_RT && written.isNew) {
    const Currency amount = written.amount;
    const Currency magnitude{amount.units < 0 ? -amount.units : amount.units};
    const Currency posted = makulerad ? Currency{-magnitude.units} : amount;
    const std::string basketClaimId(sOrgClaimId.empty() ? sClaimId : sOrgClaimId);
    PostFKVoucher(dm, VoucherBasket{std::nullopt, basketClaimId}, posted, kBookingKindFkPayment, "FKBetClaim2b_Write");
  }
}

}  // namespace vardbro
