#pragma once

#include "command/command_handlers.h"
#include "operations/exchange/agency_services.h"

namespace vardbro {

// "Submit_Claim_Kundkorg": sends a cash-desk basket to FK as a claim, marks
// the basket and its lines as sent and leaves FK's decision to the message
// fetch. Parameters orgnr, dbconnection, kundkorgnr, prislistetyp.
Reply SubmitClaimKundkorg(const AgencyServices& services, CommandRequest& request);

}  // namespace vardbro
