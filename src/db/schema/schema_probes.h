#pragma once

#include <string_view>

#include "db/odbc/connection.h"
#include "db/query/nv_ado_query.h"

// Whether a table or column exists, asked the way both servers answer: a
// statement that selects no rows either runs or fails.
namespace vardbro {

// "SELECT * FROM table WHERE 1 = 0" runs on `probe` (the data module's
// scratch query probeQuery of database1), which is left closed.
bool TableExists(SqlQuery& probe, std::string_view table);
// "SELECT column FROM table WHERE 1 = 0" runs.
bool ColumnExists(SqlQuery& probe, std::string_view table, std::string_view column);
// Some index of the table begins with the column (read from the server's
// catalog on the connection, database1); false when none does or anything fails.
bool IndexLeadsWith(Connection& connection, std::string_view table, std::string_view column);
// COL_LENGTH of the column in bytes, on `probe` (the module's own probe query
// columnLengthQuery on database4); 0 when the table or column is missing or anything fails.
int ColumnLengthProbe(SqlQuery& probe, std::string_view table, std::string_view column);

}  // namespace vardbro
