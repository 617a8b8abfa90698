#pragma once

#include <sql.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/odbc/connection.h"
#include "db/query/field_value.h"
#include "db/query/parameter.h"

namespace vardbro {

// A result column as the server describes it.
struct ResultColumn {
  std::string name;
  SQLSMALLINT sqlType = 0;
  SQLULEN size = 0;
  // Long text or binary (text, varchar(max), image): never compared in a
  // WHERE clause, as SQL Server cannot compare them.
  bool isLong = false;
};

using ResultRow = std::vector<FieldValue>;

struct StatementResult {
  std::vector<ResultColumn> columns;  // empty when the statement returned no rows
  std::vector<ResultRow> rows;
  int64_t rowsAffected = -1;  // of the first statement that changed rows; -1 when none did
};

// One value bound to a positional marker "?".
struct BoundValue {
  ParamType type = ParamType::Text;
  FieldValue value;  // already of `type`, or NULL

  static BoundValue Integer(int64_t number) { return {ParamType::Integer, FieldValue::Integer(number)}; }
  // NULL when there is no number: never an empty text into a number column.
  static BoundValue IntegerOrNull(std::optional<int64_t> number) {
    return number ? Integer(*number) : BoundValue{ParamType::Integer, FieldValue()};
  }
  static BoundValue Text(std::string_view text) { return {ParamType::Text, FieldValue::Text(std::string(text))}; }
  static BoundValue Moment(const DateTimeValue& moment) { return {ParamType::DateTime, FieldValue::DateTime(moment)}; }
};

// Executes a statement with positional markers on the connection and reads
// all of its first result. A batch of several statements runs to its end, so
// an error in any of them is raised. Throws DatabaseError.
StatementResult RunStatement(Connection& connection, std::string_view statement, const std::vector<BoundValue>& values);

}  // namespace vardbro
