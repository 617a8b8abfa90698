#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/bookkeeping_services.h"
#include "db/query/field_value.h"
#include "db/writes/write_back_services.h"

// The accounting voucher of money FK confirmed for a cash-desk basket: the
// amount under "%TerapibeloppFK%" and again under "%FK Ersättning%", posted
// through the bookkeeping on the voucher of the basket, for the basket's
// clinic, on database2 inside the caller's transaction.
namespace vardbro {

// The basket: by its claim's journal number, or by FK's claim id.
struct VoucherBasket {
  std::optional<int32_t> fklopnr;
  std::string claimId;
};

// Never raises: a failure is logged ("Bokforing_") as "Error in " + routine +
// ".Bokforing: " + the error, and a result code of the bookkeeping above 0 as
// routine + ".Bokforing. BookThis returnerade följande fel: " + code + ",
// vernr: " + voucher + ", ClaimAmount: " + the amount ("1 234,50 kr"). A
// basket without a voucher is such a failure: nothing is posted for voucher 0.
void PostAgencyVoucher(const WriteBackServices& writeBack, const BookkeepingServices& bookkeeping,
                       const VoucherBasket& basket, Currency amount, int32_t kind, std::string_view routine);

}  // namespace vardbro
