#pragma once

#include <cstdint>
#include <string_view>

#include "db/bookkeeping_services.h"
#include "db/writes/write_back_services.h"

// FK's answer to a claim of a cash-desk basket, written and settled.
namespace vardbro {

// Writes the answer on the basket with that journal number
// (WriteClaimAnswerOnBasket: Database2, the caller's transaction, what is
// logged and what is raised) and, with bookkeeping on, posts an amount that
// is newly paid as a voucher of an approved cash-desk claim (PostFKVoucher,
// which only logs).
//
// True when FK did not approve the claim (sGodkand "F").
bool M_Kundkorg_Update_AfterGetSubFromFK_2b(const WriteBackServices& writeBack, const BookkeepingServices& bookkeeping,
                                            int32_t iFKLopNr, std::string_view sGodkand, std::string_view sStatus,
                                            std::string_view sClaimId, std::string_view sClaimAmount);

}  // namespace vardbro
