#include "db/schema/schema_probes.h"

#include <exception>

#include "util/text.h"

namespace vardbro {

namespace {

bool Opens(TNVAdoQuery& query, std::string statement) {
  bool opened = false;
  try {
    query.SetSQL({std::move(statement)});
    query.Open();
    opened = true;
  } catch (const std::exception&) {
    // Missing, or not readable: either way not there for us.
  }
  query.Close();
  return opened;
}

}  // namespace

bool checkIfTableExists(TDM2& dm, std::string_view table) {
  return Opens(dm.qryDiverse1, "SELECT * FROM " + std::string(table) + " WHERE 1 = 0");
}

bool checkIfFieldExists(TDM2& dm, std::string_view table, std::string_view column) {
  return Opens(dm.qryDiverse1, "SELECT " + std::string(column) + " FROM " + std::string(table) + " WHERE 1 = 0");
}

bool checkIfIndexLeadsWith(TDM2& dm, std::string_view table, std::string_view column) {
  try {
    for (const std::string& leading : dm.Database1.IndexLeadingColumns(std::string(table))) {
      if (IEquals(leading, column)) return true;
    }
  } catch (const std::exception&) {
    // Not readable: then not there for us either.
  }
  return false;
}

int ColumnLengthProbe(TDM2& dm, std::string_view table, std::string_view column) {
  TNVAdoQuery& query = dm.qryColumnLength;
  int length = 0;
  try {
    query.Close();
    query.SQLClear();
    query.SQLAdd("SELECT COL_LENGTH('" + std::string(table) + "', '" + std::string(column) + "') AS RESULT");
    query.Open();
    length = static_cast<int>(query.FieldByName("RESULT").AsInteger());
  } catch (const std::exception&) {
    length = 0;
  }
  query.Close();
  return length;
}

}  // namespace vardbro
