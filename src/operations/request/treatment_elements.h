#pragma once

#include <optional>

#include "command/command_text.h"
#include "db/data_module.h"
#include "db/query/nv_ado_query.h"
#include "tanden/model/request_types.h"

// The treatment elements of a claim (v3 and v4) from a cash-desk basket's
// rows or from the cash desk's own command, and the claim-id and date of a
// basket claim. Each element gets the next item-id (TooManyTreatments past
// the limit, see treatment_list.h) and sets the claim's date again, so the
// last element's date is sent.
namespace vardbro {

// claim-id := the first basket row's claimid when it is not blank; the
// claim's date := the basket's latest treatment date, which is returned for
// Treatment_Fill (nullopt without a claim-id). Works on the open basket query
// (dm.sources.qryTerapiSirkaG2) and leaves it on its first row.
std::optional<DateTimeValue> SetBasketClaimId(TDM2& dm, tanden::FullClaimRequest3Type& request);
std::optional<DateTimeValue> SetBasketClaimId(TDM2& dm, tanden::FullClaimRequest4Type& request);

// One element from the basket row `row`: diagnosis (diagnoskod), treatment
// (FK_KOD; for an alternative treatment, altkod 'T', FK_KOD goes to
// alternate-treatment and treatment is the code GetICD10TerapiKod links to the
// diagnosis on the claim date at the row's clinic), tooth and position
// (ToothCode, PositionCode), v4 referral (REFERRAL 'T'), price APRIS × ANTAL.
// The claim date is `basketLatestDate` (the claim carries a claim-id) or the
// row's datum; a date that cannot be read leaves the claim date unset, which
// no request can be sent with.
void Treatment_Fill(TDM2& dm, TNVAdoQuery& row, tanden::FullClaimRequest3Type& request,
                    const std::optional<DateTimeValue>& basketLatestDate);
void Treatment_Fill(TDM2& dm, TNVAdoQuery& row, tanden::FullClaimRequest4Type& request,
                    const std::optional<DateTimeValue>& basketLatestDate);

// Element `index` (1 … treatments) from the cash desk's pairs diagnosis<i>,
// treatment<i> (else alternate_treatment<i>), tooth<i> and position<i> (upper
// case, as given otherwise), v4 referral<i> ('T'), datum<i> (the claim date,
// unset when it is no date) and pris<i> (as given).
void Treatment_Fill(const CommandParameters& list, int index, tanden::FullClaimRequest3Type& request);
void Treatment_Fill(const CommandParameters& list, int index, tanden::FullClaimRequest4Type& request);

}  // namespace vardbro
