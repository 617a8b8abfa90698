/*
 * Runs one statement through ODBC: RunStatement refuses a closed connection, Run binds each
 * BoundValue to its marker in order, executes the text as UTF-16, then walks every result, keeping
 * the columns and rows of the first result with columns and the first known row count. Values are
 * read with SQLGetData and turned into FieldValues by SQL type. A DatabaseError is passed to the
 * connection's NoteFailure before it propagates.
 */
#include "db/query/statement_runner.h"

#include <sqlext.h>

#include <cstring>
#include <deque>
#include <variant>

#include "db/odbc/database_error.h"
#include "db/odbc/odbc_handle.h"
#include "db/odbc/wide_text.h"

namespace vardbro {

namespace {

// Columns of varchar(max), nvarchar(max), text and similar report no size or
// a huge one.
constexpr SQLULEN kLongestComparableColumn = 8000;

// The storage one bound marker points into; it must not move while the
// statement executes, hence the deque.
struct ParameterBuffer {
  // One alternative per bound C type; SQLBindParameter gets a pointer into this variant, so it
  // must stay where it is until execution.
  std::variant<std::monostate, int64_t, double, SQL_TIMESTAMP_STRUCT, WideText, std::string> data;
  // SQL_NULL_DATA for NULL, otherwise the byte length for text and binary; fixed-size C types
  // leave it 0.
  SQLLEN indicator = 0;
};

void Bind(SQLHSTMT statement, SQLUSMALLINT position, const BoundValue& bound, ParameterBuffer& buffer) {
  // These defaults serve Text and Unknown; the other cases overwrite them.
  SQLSMALLINT cType = SQL_C_WCHAR;
  SQLSMALLINT sqlType = SQL_WVARCHAR;
  SQLULEN columnSize = 1;
  SQLSMALLINT digits = 0;
  SQLPOINTER pointer = nullptr;
  SQLLEN bufferLength = 0;
  const bool isNull = bound.value.IsNull();
  buffer.indicator = isNull ? SQL_NULL_DATA : 0;

  switch (bound.type) {
    case ParamType::Integer: {
      cType = SQL_C_SBIGINT;
      const int64_t value = isNull ? 0 : bound.value.AsInteger();
      // A value fitting 32 bits is declared SQL_INTEGER (size 10), any other SQL_BIGINT (19),
      // while the C buffer is always 64-bit.
      sqlType = (value >= INT32_MIN && value <= INT32_MAX) ? SQL_INTEGER : SQL_BIGINT;
      columnSize = sqlType == SQL_INTEGER ? 10 : 19;
      buffer.data = value;
      pointer = &std::get<int64_t>(buffer.data);
      break;
    }
    case ParamType::Float:
      cType = SQL_C_DOUBLE;
      sqlType = SQL_DOUBLE;
      columnSize = 15;
      buffer.data = isNull ? 0.0 : bound.value.AsFloat();
      pointer = &std::get<double>(buffer.data);
      break;
    case ParamType::Currency: {
      // As exact decimal text: no binary rounding on the way.
      cType = SQL_C_CHAR;
      // Declared with 4 fractional digits so the formatted amount is not rounded by the driver.
      sqlType = SQL_DECIMAL;
      columnSize = 19;
      digits = 4;
      // NULL still gets a buffer; the indicator stays SQL_NULL_DATA because it is only overwritten
      // for a value.
      buffer.data = isNull ? std::string("0") : FormatCurrency(bound.value.AsCurrency());
      auto& text = std::get<std::string>(buffer.data);
      pointer = text.data();
      bufferLength = static_cast<SQLLEN>(text.size());
      if (!isNull) buffer.indicator = bufferLength;
      break;
    }
    case ParamType::DateTime: {
      cType = SQL_C_TYPE_TIMESTAMP;
      sqlType = SQL_TYPE_TIMESTAMP;
      columnSize = 23;
      digits = 3;
      const DateTimeValue value = isNull ? DateTimeValue{} : bound.value.AsDateTime();
      SQL_TIMESTAMP_STRUCT stamp{};
      stamp.year = static_cast<SQLSMALLINT>(value.local.year);
      stamp.month = static_cast<SQLUSMALLINT>(value.local.month);
      stamp.day = static_cast<SQLUSMALLINT>(value.local.day);
      stamp.hour = static_cast<SQLUSMALLINT>(value.local.hour);
      stamp.minute = static_cast<SQLUSMALLINT>(value.local.minute);
      stamp.second = static_cast<SQLUSMALLINT>(value.local.second);
      // ODBC holds the fraction in nanoseconds: 250 ms becomes 250,000,000.
      stamp.fraction = static_cast<SQLUINTEGER>(value.millisecond) * 1'000'000;
      buffer.data = stamp;
      pointer = &std::get<SQL_TIMESTAMP_STRUCT>(buffer.data);
      break;
    }
    case ParamType::Binary: {
      cType = SQL_C_BINARY;
      sqlType = SQL_LONGVARBINARY;
      buffer.data = isNull ? std::string() : bound.value.AsString();
      auto& bytes = std::get<std::string>(buffer.data);
      // The declared size is at least 1, even for an empty value.
      columnSize = std::max<SQLULEN>(bytes.size(), 1);
      pointer = bytes.data();
      bufferLength = static_cast<SQLLEN>(bytes.size());
      if (!isNull) buffer.indicator = bufferLength;
      break;
    }
    case ParamType::Unknown:
    case ParamType::Text: {
      buffer.data = ToWide(isNull ? std::string() : bound.value.AsString());
      auto& text = std::get<WideText>(buffer.data);
      // The size counts UTF-16 units; above 4000 the marker is declared SQL_WLONGVARCHAR.
      columnSize = std::max<SQLULEN>(text.size(), 1);
      if (columnSize > 4000) sqlType = SQL_WLONGVARCHAR;
      pointer = text.data();
      // The length is in bytes: units times sizeof(SQLWCHAR).
      bufferLength = static_cast<SQLLEN>(text.size() * sizeof(SQLWCHAR));
      if (!isNull) buffer.indicator = bufferLength;
      break;
    }
  }
  CheckOdbc(SQLBindParameter(statement, position, SQL_PARAM_INPUT, cType, sqlType, columnSize, digits, pointer,
                             bufferLength, &buffer.indicator),
            SQL_HANDLE_STMT, statement, "bind a parameter");
}

std::vector<ResultColumn> DescribeColumns(SQLHSTMT statement, SQLSMALLINT count) {
  std::vector<ResultColumn> columns;
  columns.reserve(static_cast<size_t>(count));
  for (SQLUSMALLINT i = 1; i <= count; ++i) {
    // Longer names are cut to the buffer; the min below keeps reading inside it even when
    // nameLength reports the full length.
    SQLWCHAR name[256] = {};
    SQLSMALLINT nameLength = 0;
    ResultColumn column;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = 0;
    CheckOdbc(SQLDescribeColW(statement, i, name, static_cast<SQLSMALLINT>(std::size(name)), &nameLength,
                              &column.sqlType, &column.size, &digits, &nullable),
              SQL_HANDLE_STMT, statement, "describe a result column");
    column.name = FromWide(name, std::min<size_t>(static_cast<size_t>(nameLength), std::size(name) - 1));
    // Long means a declared long type, or a variable type of unknown (0) or over-8000 size;
    // BuildUpdate leaves such columns out of its WHERE.
    column.isLong =
        column.sqlType == SQL_LONGVARCHAR || column.sqlType == SQL_WLONGVARCHAR ||
        column.sqlType == SQL_LONGVARBINARY ||
        ((column.sqlType == SQL_VARCHAR || column.sqlType == SQL_WVARCHAR || column.sqlType == SQL_VARBINARY) &&
         (column.size == 0 || column.size > kLongestComparableColumn));
    columns.push_back(std::move(column));
  }
  return columns;
}

// Reads a text or binary column in pieces; SQLGetData hands out what is left
// at every call.
std::string ReadLongData(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT cType, bool& isNull) {
  // Each piece of wide text leaves room for the terminator the driver writes; binary data has
  // none.
  const size_t terminator = cType == SQL_C_WCHAR ? sizeof(SQLWCHAR) : 0;
  std::string collected;
  char chunk[8192];
  for (;;) {
    SQLLEN indicator = 0;
    const SQLRETURN result = SQLGetData(statement, column, cType, chunk, sizeof(chunk), &indicator);
    // SQL_NO_DATA after the last piece ends the read.
    if (result == SQL_NO_DATA) break;
    CheckOdbc(result, SQL_HANDLE_STMT, statement, "read a column");
    if (indicator == SQL_NULL_DATA) {
      isNull = true;
      return {};
    }
    // More is pending when the piece was truncated: total unknown or larger than what fit.
    // Example: 10000 bytes of wide text come as 8190 bytes, then 1810.
    const bool more = result == SQL_SUCCESS_WITH_INFO &&
                      (indicator == SQL_NO_TOTAL || static_cast<size_t>(indicator) > sizeof(chunk) - terminator);
    size_t received = more ? sizeof(chunk) - terminator : static_cast<size_t>(indicator);
    // Only whole UTF-16 units are kept.
    if (terminator != 0) received -= received % sizeof(SQLWCHAR);
    collected.append(chunk, received);
    if (!more) break;
  }
  isNull = false;
  return collected;
}

FieldValue ReadValue(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT sqlType) {
  SQLLEN indicator = 0;
  switch (sqlType) {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT: {
      int64_t value = 0;
      CheckOdbc(SQLGetData(statement, column, SQL_C_SBIGINT, &value, 0, &indicator), SQL_HANDLE_STMT, statement,
                "read a column");
      return indicator == SQL_NULL_DATA ? FieldValue() : FieldValue::Integer(value);
    }
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE: {
      double value = 0;
      CheckOdbc(SQLGetData(statement, column, SQL_C_DOUBLE, &value, 0, &indicator), SQL_HANDLE_STMT, statement,
                "read a column");
      return indicator == SQL_NULL_DATA ? FieldValue() : FieldValue::Float(value);
    }
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATETIME: {
      SQL_TIMESTAMP_STRUCT stamp{};
      CheckOdbc(SQLGetData(statement, column, SQL_C_TYPE_TIMESTAMP, &stamp, sizeof(stamp), &indicator), SQL_HANDLE_STMT,
                statement, "read a column");
      if (indicator == SQL_NULL_DATA) return {};
      DateTimeValue value;
      value.local = LocalDateTime{stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second};
      // Nanoseconds back to milliseconds, truncated.
      value.millisecond = static_cast<int>(stamp.fraction / 1'000'000);
      return FieldValue::DateTime(value);
    }
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: {
      bool isNull = false;
      std::string bytes = ReadLongData(statement, column, SQL_C_BINARY, isNull);
      return isNull ? FieldValue() : FieldValue::Bytes(std::move(bytes));
    }
    default:
      break;
  }
  bool isNull = false;
  // Every other type, DECIMAL and NUMERIC included, is read as wide text.
  const std::string utf16 = ReadLongData(statement, column, SQL_C_WCHAR, isNull);
  if (isNull) return {};
  WideText wide(utf16.size() / sizeof(SQLWCHAR), 0);
  std::memcpy(wide.data(), utf16.data(), wide.size() * sizeof(SQLWCHAR));
  std::string text = FromWide(wide);
  // DECIMAL or NUMERIC text becomes a Currency when ParseCurrency accepts it, else a Float, else
  // it stays text.
  if (sqlType == SQL_DECIMAL || sqlType == SQL_NUMERIC) {
    // Exact when it fits a currency amount (every amount column does).
    if (const auto amount = ParseCurrency(text)) return FieldValue::Money(*amount);
    if (const auto number = ParseFloat(text)) return FieldValue::Float(*number);
  }
  return FieldValue::Text(std::move(text));
}

void ReadRows(SQLHSTMT statement, StatementResult& result) {
  for (;;) {
    const SQLRETURN fetched = SQLFetch(statement);
    if (fetched == SQL_NO_DATA) return;
    CheckOdbc(fetched, SQL_HANDLE_STMT, statement, "read a row");
    ResultRow row;
    row.reserve(result.columns.size());
    for (size_t i = 0; i < result.columns.size(); ++i) {
      // Columns are read in order 1 to n, the order SQLGetData accepts by default.
      row.push_back(ReadValue(statement, static_cast<SQLUSMALLINT>(i + 1), result.columns[i].sqlType));
    }
    result.rows.push_back(std::move(row));
  }
}

StatementResult Run(Connection& connection, std::string_view text, const std::vector<BoundValue>& values) {
  StatementHandle statement = connection.NewStatement();

  // A deque leaves earlier buffers in place as new ones are added, so the addresses already bound
  // stay valid.
  std::deque<ParameterBuffer> buffers;
  for (size_t i = 0; i < values.size(); ++i) {
    Bind(statement.Get(), static_cast<SQLUSMALLINT>(i + 1), values[i], buffers.emplace_back());
  }
  WideText wide = ToWide(text);
  CheckOdbc(SQLExecDirectW(statement.Get(), wide.data(), static_cast<SQLINTEGER>(wide.size())), SQL_HANDLE_STMT,
            statement.Get(), "execute");

  StatementResult result;
  bool firstResult = true;
  for (;;) {
    SQLSMALLINT columnCount = 0;
    CheckOdbc(SQLNumResultCols(statement.Get(), &columnCount), SQL_HANDLE_STMT, statement.Get(), "execute");
    if (columnCount > 0) {
      // Only the first result with columns is read; later result sets are passed over by
      // SQLMoreResults.
      if (firstResult && result.columns.empty()) {
        result.columns = DescribeColumns(statement.Get(), columnCount);
        ReadRows(statement.Get(), result);
      }
      firstResult = false;
    } else if (result.rowsAffected < 0) {
      SQLLEN affected = -1;
      CheckOdbc(SQLRowCount(statement.Get(), &affected), SQL_HANDLE_STMT, statement.Get(), "execute");
      if (affected >= 0) result.rowsAffected = affected;
    }
    // Moves to the next result; SQL_NO_DATA means there are no more.
    const SQLRETURN more = SQLMoreResults(statement.Get());
    if (more == SQL_NO_DATA) break;
    CheckOdbc(more, SQL_HANDLE_STMT, statement.Get(), "execute");
  }
  return result;
}

}  // namespace

StatementResult RunStatement(Connection& connection, std::string_view text, const std::vector<BoundValue>& values) {
  // Rejected with SQLSTATE 08003 before any statement is made; this error does not reach
  // NoteFailure.
  if (!connection.Connected()) throw DatabaseError("08003", "the connection is closed");
  try {
    return Run(connection, text, values);
  } catch (const DatabaseError& error) {
    // The connection records the failure, then the same exception is rethrown unchanged.
    connection.NoteFailure(error);
    throw;
  }
}

}  // namespace vardbro
