#pragma once

#include <string_view>

#include "db/data_module.h"

// Whether a table or column exists, asked the way both servers answer: a
// statement that selects no rows either runs or fails.
namespace vardbro {

// "SELECT * FROM table WHERE 1 = 0" on qryDiverse1 (Database1) runs.
bool checkIfTableExists(TDM2& dm, std::string_view table);
// "SELECT column FROM table WHERE 1 = 0" runs.
bool checkIfFieldExists(TDM2& dm, std::string_view table, std::string_view column);
// Some index of the table begins with the column (read from the server's
// catalog on Database1); false when none does or anything fails.
bool checkIfIndexLeadsWith(TDM2& dm, std::string_view table, std::string_view column);
// COL_LENGTH of the column in bytes, on the module's own probe query on
// Database4; 0 when the table or column is missing or anything fails.
int ColumnLengthProbe(TDM2& dm, std::string_view table, std::string_view column);

}  // namespace vardbro
