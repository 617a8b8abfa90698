#pragma once

#include <cstdint>
#include <string_view>

#include "db/data_module.h"

// Which cash-desk basket (M_KUNDKORG) belongs to a journal row.
namespace vardbro {

// A basket joined to the journal row of the request-id (database1).
bool BasketExistsForRequest(DataModule& dm, std::string_view requestId);
// A basket with that journal number (database2).
bool BasketExistsForJournalRow(DataModule& dm, int32_t journalRow);
// KUNDKORGNR of the first basket with that journal number; 0 when none (database2).
int32_t BasketNumberOfJournalRow(DataModule& dm, int32_t fklopnr);
// The basket of that journal number has a claim amount: its CLAIMAMOUNT (NULL
// as 0), rounded to a whole number with halves to even, is above 0. Errors are
// logged ("GeneralError_") and give false (database3).
bool BasketClaimAmountIsSet(DataModule& dm, int32_t fklopnr);

// Rounds an amount to a whole number, halves to the even neighbour.
int64_t RoundHalfToEven(Currency amount);

}  // namespace vardbro
