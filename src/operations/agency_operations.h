#pragma once

#include "command/command_handlers.h"
#include "operations/exchange/agency_services.h"

namespace vardbro {

// Registers every outbound agency operation this version carries with the
// dispatcher's handlers. `services` must outlive `handlers`.
void RegisterAgencyOperations(CommandHandlers& handlers, const AgencyServices& services);

}  // namespace vardbro
