#pragma once

#include "command/command_handlers.h"
#include "operations/exchange/agency_services.h"

namespace vardbro {

// "Validate_Claim": asks FK, visit by visit, what it will pay for a
// treatment plan, and writes the answers to the plan, its visits and its
// treatments. A plan with treatments on undated visits is first validated as
// a whole. Parameters orgnr, dbconnection, patientnr, regnr, terapiplannr.
Reply ValidateTreatmentPlan(const AgencyServices& services, CommandRequest& request);

}  // namespace vardbro
