#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Connection strings as the clients and the data-link files give them (OLE DB:
// "Provider=SQLOLEDB.1;…;Initial Catalog=Tand;Data Source=srv\sql2012") and as
// the ODBC driver manager takes them.
namespace vardbro {

// The database a connection string names, for comparing strings from
// different sources: the text after the first "Source=" up to the next ";",
// trimmed and upper-cased, then ".", then the same for "Catalog=", without any
// "/" or "\". Keys match case-sensitively anywhere in the string, so the usual
// Data Source and Initial Catalog items are what they find; a string with
// neither gives ".".
std::string DatabaseIdentity(std::string_view connectionString);

// "Provider=" + the Provider value of the [oledb] section of a data-link
// (.udl) file; exactly "Provider=" when the file or the line is missing. A path
// that names no existing file is looked for by its file name in
// `dataLinkDirectory`, so the Windows paths of exported settings still work.
std::string UdlProviderString(std::string_view path, const std::filesystem::path& dataLinkDirectory);

// The connection string for the ODBC driver manager. One that names Driver=
// or DSN= is already one and is used unchanged (the PostgreSQL test and demo
// databases are reached this way). An OLE DB string for SQL Server (providers
// SQLOLEDB, SQLNCLI, MSOLEDBSQL) becomes one for the ODBC driver
// `sqlServerDriver`: Data Source → Server (a named instance "host\instance" or
// a port "host,port" as the driver takes them; "(local)" and "." are this
// machine), Initial Catalog → Database, User ID → UID, Password → PWD,
// Integrated Security → Trusted_Connection, Application Name → APP,
// Workstation ID → WSID; the items that only mean something to OLE DB are
// dropped. Throws std::invalid_argument for an empty string, another provider
// or a string without a server.
std::string ToOdbcConnectionString(std::string_view connectionString, std::string_view sqlServerDriver);

// The ODBC driver the translated strings name: \Database SqlServerOdbcDriver,
// "FreeTDS" when it is not set.
std::string ConfiguredSqlServerDriver();

}  // namespace vardbro
