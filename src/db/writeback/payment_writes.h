#pragma once

#include <string_view>

#include "db/writes/write_back_services.h"

// FK's payment specifications: the payment (FKBETALNING) and the claims it
// pays (FKBETCLAIM), on database2 in the caller's transaction. Amounts are
// texts with "." as decimal separator.
namespace vardbro {

// Writes the payment, new or again: CLINIKID, TOTALAMOUNT and DATUM. A total
// that is no amount is stored as -1 and an issue date that cannot be read as
// now, both logged ("GeneralError_"); database errors reach the caller.
void WritePayment(const WriteBackServices& writeBack, std::string_view paymentId, std::string_view clinicId,
                  std::string_view totalAmount, std::string_view issueDate);

// What writing a paid claim came to: whether the claim was new to the
// payment, and its amount as read.
struct PaidClaimWrite {
  bool isNew = false;
  Currency amount;
};

// Writes one paid claim, new or again: CLAIMAMOUNT unless the amount is 0,
// the foreign identity number, personal number and original claim id when
// given. Posting a claim new to the payment is the settlement's
// (settlement/payment_settlement.h). An amount that is no amount throws
// std::invalid_argument before anything is written; database errors reach the
// caller.
PaidClaimWrite WritePaidClaim(const WriteBackServices& writeBack, std::string_view paymentId, std::string_view claimId,
                              std::string_view claimAmount, std::string_view foreignIdNumber,
                              std::string_view personalNumber, std::string_view originalClaimId);

}  // namespace vardbro
