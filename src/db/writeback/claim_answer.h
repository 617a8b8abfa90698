#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "db/writes/write_back_services.h"

namespace vardbro {

// The routine FK's claim answers are logged under, here and where they are
// posted.
inline constexpr std::string_view kClaimAnswerRoutine = "M_Kundkorg_Update_AfterGetSubFromFK_2b";

// What writing a claim answer on its basket came to.
struct BasketClaimAnswer {
  // FK did not approve the claim (approval "F").
  bool denied = false;
  // The answer's amount, when it was written on a basket that had none (0 or
  // less): newly paid, for the settlement to post.
  std::optional<Currency> newlyPaid;
};

// FK's answer to a claim sent from a cash-desk basket, on the basket with that
// journal number (database2, the caller's transaction): CLAIMID when the
// basket has none, STATUS and FKGODKAND when given, and CLAIMAMOUNT when the
// answer's amount (a text, "." as decimal separator) differs. Posting what is
// newly paid is the settlement's (settlement/claim_settlement.h).
//
// Logged ("SubmitClaimResponse_") and not raised: no basket, several baskets,
// a claim id other than the one the basket has, an amount other than the one
// already stored (which is then overwritten, without a voucher). An amount
// text that is no amount throws std::invalid_argument before anything is
// written; database errors reach the caller.
BasketClaimAnswer WriteClaimAnswerOnBasket(const WriteBackServices& writeBack, int32_t journalRow,
                                           std::string_view approval, std::string_view status, std::string_view claimId,
                                           std::string_view claimAmount);

}  // namespace vardbro
