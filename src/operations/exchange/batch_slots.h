#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "db/connect/organisation_slots.h"
#include "operations/exchange/agency_exchange.h"

namespace vardbro {

// The batch runs' walk over organisation slots 1 … 10: each slot with an
// organisation number (and that `wanted` accepts) is connected on the
// exchange's data module, its certificate made the exchange's, and handed to
// `work`. A slot whose database cannot
// be reached is reported as runName + ": no connection to the database of " +
// the organisation number + ": " + the reason (under "GeneralError_") and the
// next slot goes on: one clinic's database being away must not stop the
// others' work. Gives the number of slots that could not be connected.
int ForEachConnectedSlot(AgencyExchange& exchange, std::string_view runName,
                         const std::function<bool(const OrganisationSlot&)>& wanted,
                         const std::function<void(const OrganisationSlot&)>& work);

}  // namespace vardbro
