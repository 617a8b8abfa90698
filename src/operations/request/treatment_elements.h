#pragma once

#include <optional>
#include <vector>

#include "command/command_text.h"
#include "db/sources/source_rows.h"
#include "operations/request/claim_lookups.h"
#include "tanden/model/request_types.h"

// The treatment elements of a claim (v3 and v4) from a cash-desk basket's
// rows or from the cash desk's own command, and the claim-id and date of a
// basket claim. Each element gets the next item-id (TooManyTreatments past
// the limit, see treatment_list.h) and sets the claim's date again, so the
// last element's date is sent.
namespace vardbro {

// claim-id := the first basket line's claimid when it is not blank; the
// claim's date := the basket's latest treatment date, which is returned for
// FillTreatment (nullopt without a claim-id). Throws std::invalid_argument
// when a line's date cannot be read.
std::optional<DateTimeValue> SetBasketClaimId(const std::vector<BasketLine>& lines,
                                              tanden::FullClaimRequest3Type& request);
std::optional<DateTimeValue> SetBasketClaimId(const std::vector<BasketLine>& lines,
                                              tanden::FullClaimRequest4Type& request);

// The latest treatment date of the lines, the zero date when there is none.
// Throws std::invalid_argument when a line's date cannot be read.
DateTimeValue LatestBasketDate(const std::vector<BasketLine>& lines);

// One element from the basket line `line`: diagnosis (diagnoskod), treatment
// (FK_KOD; for an alternative treatment, altkod 'T', FK_KOD goes to
// alternate-treatment and treatment is the code the lookups link to the
// diagnosis on the claim date at the row's clinic), tooth and position
// (ToothCode, PositionCode), v4 referral (REFERRAL 'T'), price APRIS × ANTAL.
// The claim date is `basketLatestDate` (the claim carries a claim-id) or the
// row's datum; a date that cannot be read leaves the claim date unset, which
// no request can be sent with.
void FillTreatment(ClaimLookups& lookups, const BasketLine& line, tanden::FullClaimRequest3Type& request,
                   const std::optional<DateTimeValue>& basketLatestDate);
void FillTreatment(ClaimLookups& lookups, const BasketLine& line, tanden::FullClaimRequest4Type& request,
                   const std::optional<DateTimeValue>& basketLatestDate);

// Element `index` (1 … treatments) from the cash desk's pairs diagnosis<i>,
// treatment<i> (else alternate_treatment<i>), tooth<i> and position<i> (upper
// case, as given otherwise), v4 referral<i> ('T'), datum<i> (the claim date,
// unset when it is no date) and pris<i> (as given).
void FillTreatment(const CommandParameters& list, int index, tanden::FullClaimRequest3Type& request);
void FillTreatment(const CommandParameters& list, int index, tanden::FullClaimRequest4Type& request);

}  // namespace vardbro
