#pragma once

#include <string>
#include <string_view>

#include "db/query/statement_runner.h"

namespace vardbro::claims_bench {

// The SubmitClaim request (v4) of a basket as the claim command maps its
// lines (diagnosis, FK code, price), in its SOAP envelope, under the
// request-id given.
std::string SubmitClaimEnvelope(const StatementResult& basketLines, std::string_view requestId);

}  // namespace vardbro::claims_bench
