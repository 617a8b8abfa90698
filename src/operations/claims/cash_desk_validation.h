#pragma once

#include "command/command_handlers.h"
#include "operations/exchange/agency_services.h"

namespace vardbro {

// "Kassa_Validate_Claim" (also "Check_Kassa_Validate_Claim"): validates the
// basket being paid at the cash desk from the values the command itself
// carries (no source rows, no clinic checks, no journal row) and answers
// "OK: claim_amount=" + the amount FK will pay.
Reply KassaValidateClaim(const AgencyServices& services, CommandRequest& request);

}  // namespace vardbro
