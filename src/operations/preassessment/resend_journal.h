#pragma once

#include <cstdint>

#include "operations/exchange/agency_exchange.h"

namespace vardbro {

// The journal row of a pending form about to be sent. A form that was sent
// before under a journal row that still exists (its FKLOPNR) goes again
// under that row and its request-id, so FK's answer to either attempt finds
// it; otherwise it gets a new quick row for its clinic.
int32_t JournalForSending(AgencyExchange& exchange, tanden::TandenMessageType& request, int32_t earlierJournal,
                          int32_t kliniknr);

}  // namespace vardbro
