#pragma once

#include <string_view>

#include "db/data_module.h"

// FK's payment specifications: the payment (FKBETALNING) and the claims it
// pays (FKBETCLAIM), on Database2 in the caller's transaction. Amounts are
// texts with "." as decimal separator.
namespace vardbro {

// Writes the payment, new or again: CLINIKID, TOTALAMOUNT and DATUM. A total
// that is no amount is stored as -1 and an issue date that cannot be read as
// now, both logged ("GeneralError_"); database errors reach the caller.
void FKBetalning2b_Write(TDM2& dm, std::string_view sPaymentId, std::string_view sClinicId,
                         std::string_view sTotalAmount, std::string_view sIssueDate);

// Writes one paid claim, new or again: CLAIMAMOUNT unless the amount is 0,
// the foreign identity number, personal number and original claim id when
// given. A claim new to the payment is, with bookkeeping on, posted as an FK
// payment voucher on the basket of the original claim id (or of the claim id
// when none is given); a cancelled payment (makulerad) posts the amount
// negative, whatever its sign. An amount that is no amount throws
// std::invalid_argument before anything is written; database errors reach the
// caller; the voucher only logs.
void FKBetClaim2b_Write(TDM2& dm, std::string_view sPaymentId, std::string_view sClaimId, std::string_view sClaimAmount,
                        std::string_view sForeignIdNr, std::string_view sSSN, std::string_view sOrgClaimId,
                        bool makulerad);

}  // namespace vardbro
