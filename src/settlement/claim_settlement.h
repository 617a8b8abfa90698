#pragma once

#include <cstdint>
#include <string_view>

#include "db/bookkeeping_services.h"
#include "db/writes/write_back_services.h"

// FK's answer to a claim of a cash-desk basket, written and settled.
namespace vardbro {

// Writes the answer on the basket with that journal number
// (WriteClaimAnswerOnBasket: database2, the caller's transaction, what is
// logged and what is raised) and, with bookkeeping on, posts an amount that
// is newly paid as a voucher of an approved cash-desk claim (PostAgencyVoucher,
// which only logs).
//
// True when FK did not approve the claim (approval "F").
bool SettleClaimAnswer(const WriteBackServices& writeBack, const BookkeepingServices& bookkeeping, int32_t journalRow,
                       std::string_view approval, std::string_view status, std::string_view claimId,
                       std::string_view claimAmount);

}  // namespace vardbro
