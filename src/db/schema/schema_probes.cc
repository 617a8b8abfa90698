#include "db/schema/schema_probes.h"

#include <sqlext.h>

#include <exception>
#include <string>
#include <vector>

#include "db/odbc/wide_text.h"
#include "util/text.h"

namespace vardbro {

namespace {

bool Opens(SqlQuery& query, std::string statement) {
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

// The first key column of each index of a table (its primary key and unique
// constraints included), as the server spells them, through the driver's
// catalog function: the same question on both servers.
std::vector<std::string> IndexLeadingColumns(Connection& connection, std::string_view table) {
  StatementHandle statement = connection.NewStatement();
  // PostgreSQL keeps unquoted names in lower case, SQL Server as written.
  WideText name = ToWide(connection.ServerDialect() == Dialect::PostgreSQL ? ToLowerAscii(table) : std::string(table));
  CheckOdbc(SQLStatisticsW(statement.Get(), nullptr, 0, nullptr, 0, name.data(), static_cast<SQLSMALLINT>(name.size()),
                           SQL_INDEX_ALL, SQL_QUICK),
            SQL_HANDLE_STMT, statement.Get(), "read a table's indexes");
  std::vector<std::string> leading;
  for (;;) {
    const SQLRETURN fetched = SQLFetch(statement.Get());
    if (fetched == SQL_NO_DATA) break;
    CheckOdbc(fetched, SQL_HANDLE_STMT, statement.Get(), "read a table's indexes");
    // Column 7 TYPE, 8 ORDINAL_POSITION, 9 COLUMN_NAME; the table's own
    // statistics row (TYPE SQL_TABLE_STAT) names no column.
    SQLSMALLINT type = SQL_TABLE_STAT;
    SQLSMALLINT position = 0;
    SQLLEN indicator = 0;
    SQLWCHAR column[256] = {};
    SQLLEN columnBytes = 0;
    CheckOdbc(SQLGetData(statement.Get(), 7, SQL_C_SSHORT, &type, 0, &indicator), SQL_HANDLE_STMT, statement.Get(),
              "read a table's indexes");
    CheckOdbc(SQLGetData(statement.Get(), 8, SQL_C_SSHORT, &position, 0, &indicator), SQL_HANDLE_STMT, statement.Get(),
              "read a table's indexes");
    if (type == SQL_TABLE_STAT || indicator == SQL_NULL_DATA || position != 1) continue;
    CheckOdbc(SQLGetData(statement.Get(), 9, SQL_C_WCHAR, column, sizeof(column), &columnBytes), SQL_HANDLE_STMT,
              statement.Get(), "read a table's indexes");
    if (columnBytes > 0) leading.push_back(FromWide(column, static_cast<size_t>(columnBytes) / sizeof(SQLWCHAR)));
  }
  return leading;
}

}  // namespace

bool TableExists(SqlQuery& probe, std::string_view table) {
  return Opens(probe, "SELECT * FROM " + std::string(table) + " WHERE 1 = 0");
}

bool ColumnExists(SqlQuery& probe, std::string_view table, std::string_view column) {
  return Opens(probe, "SELECT " + std::string(column) + " FROM " + std::string(table) + " WHERE 1 = 0");
}

bool IndexLeadsWith(Connection& connection, std::string_view table, std::string_view column) {
  try {
    for (const std::string& leading : IndexLeadingColumns(connection, table)) {
      if (IEquals(leading, column)) return true;
    }
  } catch (const std::exception&) {
    // Not readable: then not there for us either.
  }
  return false;
}

int ColumnLengthProbe(SqlQuery& query, std::string_view table, std::string_view column) {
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
