#pragma once

#include <string>

#include "db/odbc/connection_pool.h"
#include "program/status/status_snapshot.h"

namespace vardbro {

// How long a status read waits for a practice database: a database that is
// away shows as away within a few seconds instead of holding the page.
inline constexpr DatabaseTimeouts kStatusReadTimeouts{std::chrono::seconds(3), std::chrono::seconds(3)};

// Reads what the status page shows of one organisation in its practice
// database (ODBC connection string `odbcConnectionString`): the clinics of
// `orgnr` (TRKLINIK) and the answers of `orgnr` kept and not applied
// (FKSVAR, STATUS 'P', 'F' and 'U'). Reads only, on a session of `pool`
// (whose timeouts should be short): no schema check, no write. A failure is
// carried in the result, never thrown.
DatabaseStatus ReadSlotDatabase(ConnectionPool& pool, const std::string& odbcConnectionString,
                                const std::string& orgnr);

}  // namespace vardbro
