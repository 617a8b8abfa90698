#pragma once

#include <string_view>

// What a connection string sent with a command may make the driver manager
// do. Such a string comes from the network: it may only choose among the
// databases the operator configured, never name code or files to load.
namespace vardbro {

// Whether the driver manager, given this string, could load a library or read
// or write a file that the string names: an item whose key is Driver, DSN,
// FILEDSN or SAVEFILE (any letter case, blanks anywhere in the key), an item
// whose value is a file path (/…, ~…, ./…, ../…, C:\…, \\host\…), or a control
// character anywhere. Items are split at every ";", quoted or braced or not,
// so that no way of hiding an item from this test hides it from the driver
// manager too.
bool NamesDriverOrFile(std::string_view connectionString);

// An OLE DB string for SQL Server (SQLOLEDB, SQLNCLI, MSOLEDBSQL) that names
// a database (a Data Source and Initial Catalog), translates for the SQL
// Server driver and names no driver or file: the only kind of string that a
// command may register as a new organisation entry.
bool IsRegistrableOleDbString(std::string_view connectionString);

}  // namespace vardbro
