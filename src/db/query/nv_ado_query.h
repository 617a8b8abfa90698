#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "db/odbc/connection.h"
#include "db/query/field_value.h"
#include "db/query/parameter.h"
#include "db/query/statement_runner.h"

namespace vardbro {

class SqlQuery;

// A statement's lines as several queries can share them (every data module
// runs the same statements; see claim_source_queries.cc).
using SqlLines = std::shared_ptr<const std::vector<std::string>>;

// One field of the query's current row (of the edit buffer while a row is
// edited or inserted). Reading a field of an empty result gives NULL.
class QueryField {
 public:
  QueryField(SqlQuery& query, size_t index) : query_(query), index_(index) {}

  const std::string& FieldName() const;
  const FieldValue& Value() const;
  bool IsNull() const { return Value().IsNull(); }
  std::string AsString() const { return Value().AsString(); }
  int64_t AsInteger() const { return Value().AsInteger(); }
  double AsFloat() const { return Value().AsFloat(); }
  Currency AsCurrency() const { return Value().AsCurrency(); }
  DateTimeValue AsDateTime() const { return Value().AsDateTime(); }
  bool AsBoolean() const { return Value().AsBoolean(); }

  // Only while the row is edited or inserted. The value is converted to the
  // column's type (text "12" into an integer column is 12; "abc" throws).
  void SetValue(FieldValue value);
  void SetAsString(std::string value) { SetValue(FieldValue::Text(std::move(value))); }
  void SetAsInteger(int64_t value) { SetValue(FieldValue::Integer(value)); }
  void SetAsFloat(double value) { SetValue(FieldValue::Float(value)); }
  void SetAsCurrency(Currency value) { SetValue(FieldValue::Money(value)); }
  void SetAsDateTime(DateTimeValue value) { SetValue(FieldValue::DateTime(value)); }
  void Clear() { SetValue(FieldValue()); }

 private:
  SqlQuery& query_;
  size_t index_;
};

struct LocateOptions {
  bool caseInsensitive = false;
};

// A query on one connection, the component every statement of the program
// runs on. Its statement is a list of lines with named parameters (":name",
// matched without regard to case). Open runs a SELECT and keeps all of its
// rows (a static snapshot), positioned on the first; rows may be edited or
// inserted and posted back to the table the SELECT reads. ExecSQL runs any
// other statement.
//
// A detail query (SetMasterSource) takes the values of its parameters that are
// named like a field of the master from the master's current row, and runs
// again whenever the master moves; while the master is past its last row or
// inserting a row, the detail has no rows.
class SqlQuery {
 public:
  enum class State { Inactive, Browse, Edit, Insert };

  SqlQuery() = default;
  explicit SqlQuery(Connection& connection, std::vector<std::string> sql = {});
  SqlQuery(Connection& connection, SqlLines sql);
  ~SqlQuery();
  SqlQuery(const SqlQuery&) = delete;
  SqlQuery& operator=(const SqlQuery&) = delete;

  // Closes the query.
  void SetConnection(Connection& connection);
  bool HasConnection() const { return connection_ != nullptr; }
  Connection& GetConnection() const;

  // The statement. Changing it closes the query; parameters that keep their
  // name keep their value and type.
  const std::vector<std::string>& SQL() const;
  void SetSQL(std::vector<std::string> lines);
  void SetSQL(SqlLines lines);
  void SQLClear() { SetSQL(SqlLines()); }
  void SQLAdd(std::string line);
  std::string CommandText() const;

  std::vector<QueryParameter>& Parameters();
  QueryParameter* FindParam(std::string_view name);
  // Throws std::invalid_argument when the statement has no such parameter.
  QueryParameter& ParamByName(std::string_view name);

  void SetMasterSource(SqlQuery* master);

  void Open();
  void Close();
  bool Active() const { return state_ != State::Inactive; }
  State GetState() const { return state_; }

  void First();
  void Next();
  void Prior();
  void Last();
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  int RecordCount() const { return static_cast<int>(rows_.size()); }
  bool IsEmpty() const { return rows_.empty(); }

  const std::vector<ResultColumn>& Columns() const { return columns_; }
  std::optional<size_t> FindField(std::string_view name) const;
  // Throws std::invalid_argument when the result has no such field.
  QueryField FieldByName(std::string_view name);

  // Moves to the first row whose fields (names separated by ";") hold the
  // values; stays where it is and gives false when there is none.
  bool Locate(std::string_view fieldNames, const std::vector<FieldValue>& values, LocateOptions options = {});

  void Edit();
  void Insert();
  // Writes the edited or inserted row to the table. An edited row that no
  // longer holds the values it was read with (someone else changed or deleted
  // it) raises DatabaseError "row changed or deleted" and stays in edit mode.
  void Post();
  void Cancel();

  // Runs the statement; the number of rows it changed (-1 when unknown).
  int64_t ExecSQL();

 private:
  friend class QueryField;

  void RequireActive(const char* action) const;
  // Works out the statement in the client's form and its parameters from the
  // lines, when first needed: a data module sets up far more queries than one
  // command runs.
  void Prepare();
  std::vector<BoundValue> BindParameters();
  void TakeParametersFromMaster();
  bool MasterHidesRows() const;
  void PositionChanged();
  void RefreshDetail();
  const ResultRow& CurrentRow() const;
  void SetFieldValue(size_t index, FieldValue value);
  std::vector<size_t> KeyColumnsOf(const std::string& table);
  std::string UpdatableTable() const;

  Connection* connection_ = nullptr;
  SqlLines sql_;          // none for an empty statement
  bool prepared_ = true;  // positionalText_, markers_ and parameters_ follow sql_
  std::string positionalText_;
  std::vector<std::string> markers_;
  std::vector<QueryParameter> parameters_;

  SqlQuery* master_ = nullptr;
  std::vector<SqlQuery*> details_;

  State state_ = State::Inactive;
  std::vector<ResultColumn> columns_;
  std::vector<ResultRow> rows_;
  size_t position_ = 0;
  bool eof_ = true;
  bool bof_ = true;

  // The row being edited or inserted, and which of its fields were set.
  ResultRow editBuffer_;
  std::set<size_t> changed_;
};

}  // namespace vardbro
