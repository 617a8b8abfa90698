#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vardbro {

// The value of one item of an ODBC connection string ("Driver", "DSN"), the
// key compared without regard to case, a {braced} value unwrapped; nothing
// when the string has no such item.
std::optional<std::string> OdbcConnectionItem(std::string_view odbcConnectionString, std::string_view key);

// The driver library a connection string reaches, as the driver manager
// finds it: Driver= naming a library, or a driver registered in odbcinst.ini,
// or the driver of a DSN= in odbc.ini. Empty when it cannot be told.
std::string DriverLibraryOf(std::string_view odbcConnectionString);

// Whether a connect through that library may change the process's locale.
// The PostgreSQL driver calls setlocale while it connects, which is not safe
// against another thread doing the same; FreeTDS leaves the locale alone. A
// library the program does not know is taken to be like the PostgreSQL one.
bool DriverChangesLocale(std::string_view driverLibrary);

// Held around a connect whose driver may change the locale, so that those
// connects run one at a time within the process; not held (and not waited
// for) when the driver leaves the locale alone, so that a SQL Server that
// does not answer holds up no other clinic's connect. The answer is worked
// out once per connection string.
std::unique_lock<std::mutex> LockConnectIfDriverChangesLocale(const std::string& odbcConnectionString);

}  // namespace vardbro
