#pragma once

#include <string_view>

#include "db/bookkeeping_services.h"
#include "db/writes/write_back_services.h"

// A claim FK paid, written and settled.
namespace vardbro {

// Writes the paid claim (WritePaidClaim: database2, the caller's transaction,
// what is raised). A claim new to the payment is, with bookkeeping on, posted
// as an FK payment voucher on the basket of the original claim id (or of the
// claim id when none is given); a cancelled payment (makulerad) posts the
// amount negative, whatever its sign. The voucher only logs.
void SettlePaidClaim(const WriteBackServices& writeBack, const BookkeepingServices& bookkeeping,
                     std::string_view paymentId, std::string_view claimId, std::string_view claimAmount,
                     std::string_view foreignIdNumber, std::string_view personalNumber,
                     std::string_view originalClaimId, bool makulerad);

}  // namespace vardbro
