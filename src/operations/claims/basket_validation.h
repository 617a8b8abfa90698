#pragma once

#include "command/command_handlers.h"
#include "operations/exchange/agency_services.h"

namespace vardbro {

// "Validate_Claim_Done_Treatment": asks FK what it will pay for a cash-desk
// basket and stores the amount on the basket. Parameters orgnr,
// dbconnection, kundkorgnr, prislistetyp.
Reply ValidateClaimDoneTreatment(const AgencyServices& services, CommandRequest& request);

}  // namespace vardbro
