#include "settlement/claim_settlement.h"

#include "bookkeeping/booking_rt.h"
#include "db/writeback/claim_answer.h"
#include "settlement/voucher_posting.h"

namespace vardbro {

bool M_Kundkorg_Update_AfterGetSubFromFK_2b(const WriteBackServices& writeBack, const BookkeepingServices& bookkeeping,
                                            int32_t iFKLopNr, std::string_view sGodkand, std::string_view sStatus,
                                            std::string_view sClaimId, std::string_view sClaimAmount) {
  const BasketClaimAnswer written =
      WriteClaimAnswerOnBasket(writeBack, iFKLopNr, sGodkand, sStatus, sClaimId, sClaimAmount);
  if (bookkeeping.postingSwitchedOn && written.newlyPaid) {
    PostFKVoucher(writeBack, bookkeeping, VoucherBasket{iFKLopNr, {}}, *written.newlyPaid,
                  kBookingKindApprovedCashDeskClaim, kClaimAnswerRoutine);
  }
  return written.denied;
}

}  // namespace vardbro
