#include "settlement/claim_settlement.h"

#include "bookkeeping/booking_rt.h"
#include "db/writeback/claim_answer.h"
#include "settlement/voucher_posting.h"

namespace vardbro {

bool M_Kundkorg_Update_AfterGetSubFromFK_2b(TDM2& dm, int32_t iFKLopNr, std::string_view sGodkand,
                                            std::string_view sStatus, std::string_view sClaimId,
                                            std::string_view sClaimAmount) {
  const BasketClaimAnswer written = WriteClaimAnswerOnBasket(dm, iFKLopNr, sGodkand, sStatus, sClaimId, sClaimAmount);
  if (dm.lBokforing_RT && written.newlyPaid) {
    PostFKVoucher(dm, VoucherBasket{iFKLopNr, {}}, *written.newlyPaid, kBookingKindApprovedCashDeskClaim,
                  kClaimAnswerRoutine);
  }
  return written.denied;
}

}  // namespace vardbro
