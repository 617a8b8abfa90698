#pragma once

#include <cstdint>

#include "inbound/answer_scope.h"
#include "operations/exchange/agency_services.h"

// The retry of submission answers that could not be applied when they came
// (kept in CLAIMHEAD/CLAIMLINES): run after every full fetch run.
namespace vardbro {

// Every stored answer with fewer than ten failed attempts, for the databases
// of organisation slots 1–10. Reports its own errors.
void ProcessClaimHead(const AgencyServices& services);

// One stored answer: marked 300 when its basket got an amount meanwhile,
// otherwise rebuilt as the answer type of the release in use and applied as
// a stored answer. Reports its own errors.
void ReadClaimHead(AnswerScope& scope, int32_t fklopnr);

}  // namespace vardbro
