#pragma once

#include <string>

#include "db/odbc/database_timeouts.h"
#include "db/odbc/odbc_handle.h"

namespace vardbro {

// A connection handle logged in with the connection string (no prompt), the
// login and connection timeouts set for the driver. Throws DatabaseError.
//
// The login runs on a thread of its own, and the caller waits for it no
// longer than the login timeout and a short grace: FreeTDS keeps its login
// timeout only for the SQL Server protocol, and a server that accepts the
// TCP connection but never answers holds its fallback to the Sybase protocol
// for minutes. A login given up that way finishes (and disconnects) on its
// thread whenever the driver returns; until it has, further logins with the
// same string fail at once, so a server that never answers ties up one
// thread, not one per command.
ConnectionHandle LogIn(const std::string& odbcConnectionString, const DatabaseTimeouts& timeouts);

}  // namespace vardbro
