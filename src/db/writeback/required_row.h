#pragma once

#include <cstdint>
#include <string_view>

#include "db/query/nv_ado_query.h"

namespace vardbro {

// Opens `query` with its key parameter set to `key` and starts editing its
// row. A row that must exist and does not is an error, so that the caller's
// transaction is rolled back: throws std::runtime_error "no <what> = <key>"
// (e.g. what = "basket (M_KUNDKORG) with KUNDKORGNR").
void EditRequiredRow(SqlQuery& query, std::string_view parameter, int64_t key, std::string_view what);

}  // namespace vardbro
