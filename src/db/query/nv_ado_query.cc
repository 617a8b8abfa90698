/*
 * SqlQuery runs a statement held as lines on a Connection, keeps the whole result in memory and
 * moves a cursor over its rows, while QueryField reads and writes one column of the current row
 * through its query. Prepare resolves named parameters lazily by rewriting the text to positional
 * markers. They are bound on each Open or ExecSQL, and same-named fields of a master query
 * override them when one is set. Editing copies the current row into a buffer, SetFieldValue
 * converts each value to its column's type, and Post writes an INSERT or UPDATE back to the single
 * table the statement reads. Moving, posting and inserting reopen active detail queries.
 */
#include "db/query/nv_ado_query.h"

#include <sqlext.h>

#include <algorithm>
#include <stdexcept>

#include "db/odbc/database_error.h"
#include "db/query/named_parameters.h"
#include "db/query/parameter_not_given.h"
#include "db/query/row_statements.h"
#include "util/text.h"

namespace vardbro {

namespace {

// Handed out by reference when there are no rows, so it must outlive every reference taken from
// it.
const FieldValue kNull;

// A value as the column holds it, so the statement that writes it back sends
// the column's own type.
FieldValue ConvertForColumn(const ResultColumn& column, const FieldValue& value) {
  // NULL stays NULL for any column type. Otherwise a value that cannot be converted throws
  // std::invalid_argument from its As… call.
  if (value.IsNull()) return value;
  switch (column.sqlType) {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
      return FieldValue::Integer(value.AsInteger());
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return FieldValue::Float(value.AsFloat());
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      return FieldValue::Money(value.AsCurrency());
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATETIME:
      return FieldValue::DateTime(value.AsDateTime());
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      return FieldValue::Bytes(value.AsString());
    default:
      return FieldValue::Text(value.AsString());
  }
}

bool IsNumeric(const FieldValue& value) {
  const auto kind = value.ValueKind();
  return kind == FieldValue::Kind::Integer || kind == FieldValue::Kind::Float || kind == FieldValue::Kind::Currency;
}

bool ValuesMatch(const FieldValue& field, const FieldValue& wanted, bool caseInsensitive) {
  // NULL matches only NULL.
  if (field.IsNull() || wanted.IsNull()) return field.IsNull() && wanted.IsNull();
  try {
    // When either side is numeric, both are compared as exact currency, so Integer 12 matches Text
    // "12.00". Text that is not a number makes the pair unequal instead of throwing.
    if (IsNumeric(field) || IsNumeric(wanted)) return field.AsCurrency() == wanted.AsCurrency();
  } catch (const std::invalid_argument&) {
    return false;
  }
  const std::string a = field.AsString();
  const std::string b = wanted.AsString();
  return caseInsensitive ? IEquals(a, b) : a == b;
}

std::vector<std::string> SplitFieldNames(std::string_view names) {
  std::vector<std::string> result;
  size_t start = 0;
  // The <= bound lets the name after the last ';' be read. Empty pieces, as in "a;;b", are
  // dropped.
  while (start <= names.size()) {
    const size_t end = std::min(names.find(';', start), names.size());
    const std::string_view name = Trim(names.substr(start, end - start));
    if (!name.empty()) result.emplace_back(name);
    start = end + 1;
  }
  return result;
}

// The statement as an operator recognises it: its first line.
std::string QueryIdentity(const std::vector<std::string>& lines) {
  if (lines.empty()) return {};
  return lines.size() == 1 ? lines.front() : lines.front() + " …";
}

}  // namespace

const std::string& QueryField::FieldName() const { return query_.columns_[index_].name; }

const FieldValue& QueryField::Value() const {
  // While a row is being edited or inserted, reads come from the edit buffer, so changes that are
  // not yet posted are visible.
  if (query_.state_ == SqlQuery::State::Edit || query_.state_ == SqlQuery::State::Insert) {
    return query_.editBuffer_[index_];
  }
  // With no rows, every field reads as NULL rather than indexing past the result.
  if (query_.rows_.empty()) return kNull;
  return query_.CurrentRow()[index_];
}

void QueryField::SetValue(FieldValue value) { query_.SetFieldValue(index_, std::move(value)); }

SqlQuery::SqlQuery(Connection& connection, std::vector<std::string> sql) : connection_(&connection) {
  SetSQL(std::move(sql));
}

SqlQuery::SqlQuery(Connection& connection, SqlLines sql) : connection_(&connection) { SetSQL(std::move(sql)); }

SqlQuery::~SqlQuery() {
  // Unlinking both ways leaves neither the master nor any detail holding a pointer to this query.
  SetMasterSource(nullptr);
  for (SqlQuery* detail : details_) detail->master_ = nullptr;
}

void SqlQuery::SetConnection(Connection& connection) {
  Close();
  connection_ = &connection;
}

Connection& SqlQuery::GetConnection() const {
  if (connection_ == nullptr) throw std::logic_error("the query has no connection");
  return *connection_;
}

const std::vector<std::string>& SqlQuery::SQL() const {
  static const std::vector<std::string> kNone;
  return sql_ ? *sql_ : kNone;
}

void SqlQuery::SetSQL(std::vector<std::string> lines) {
  SetSQL(lines.empty() ? nullptr : std::make_shared<const std::vector<std::string>>(std::move(lines)));
}

void SqlQuery::SetSQL(SqlLines lines) {
  Close();
  sql_ = std::move(lines);
  // Clearing prepared_ makes the next parameter access re-scan the new text.
  prepared_ = false;
}

void SqlQuery::Prepare() {
  if (prepared_) return;
  PositionalStatement positional = ToPositional(CommandText());
  positionalText_ = std::move(positional.text);
  markers_ = std::move(positional.markers);

  // Parameters are kept unique by case-insensitive name, in order of first use. One that already
  // existed keeps its value, so replacing the SQL keeps the values of names that remain.
  std::vector<QueryParameter> parameters;
  for (const std::string& marker : markers_) {
    const auto same = [&](const QueryParameter& p) { return IEquals(p.Name(), marker); };
    if (std::ranges::any_of(parameters, same)) continue;
    const auto previous = std::ranges::find_if(parameters_, same);
    parameters.push_back(previous != parameters_.end() ? *previous : QueryParameter(marker));
  }
  parameters_ = std::move(parameters);
  prepared_ = true;
}

void SqlQuery::SQLAdd(std::string line) {
  // Going through SetSQL closes the query and forces a new Prepare, while the copy leaves the
  // shared const lines as they were.
  std::vector<std::string> lines = SQL();
  lines.push_back(std::move(line));
  SetSQL(std::move(lines));
}

std::string SqlQuery::CommandText() const {
  std::string text;
  for (const std::string& line : SQL()) {
    text += line;
    // Ending each line with a newline keeps a "--" comment on one line from swallowing the next.
    text += '\n';
  }
  return text;
}

std::vector<QueryParameter>& SqlQuery::Parameters() {
  Prepare();
  return parameters_;
}

QueryParameter* SqlQuery::FindParam(std::string_view name) {
  Prepare();
  const auto found =
      std::ranges::find_if(parameters_, [&](const QueryParameter& p) { return IEquals(p.Name(), name); });
  return found == parameters_.end() ? nullptr : &*found;
}

QueryParameter& SqlQuery::ParamByName(std::string_view name) {
  if (QueryParameter* parameter = FindParam(name)) return *parameter;
  throw std::invalid_argument("Parameter '" + std::string(name) + "' not found");
}

void SqlQuery::SetMasterSource(SqlQuery* master) {
  // Leaving the old master's list first means this call never leaves the query in two masters'
  // lists.
  if (master_ != nullptr) std::erase(master_->details_, this);
  master_ = master;
  if (master_ != nullptr) master_->details_.push_back(this);
}

void SqlQuery::TakeParametersFromMaster() {
  if (master_ == nullptr || !master_->Active()) return;
  for (QueryParameter& parameter : parameters_) {
    // Only parameters named like a master column are overwritten, and the others keep their own
    // values.
    if (const auto field = master_->FindField(parameter.Name())) {
      parameter.SetValue(master_->FieldByName(parameter.Name()).Value());
    }
  }
}

bool SqlQuery::MasterHidesRows() const {
  // A detail whose master is past its last row or on an unposted new row shows no rows.
  return master_ != nullptr && master_->Active() && (master_->Eof() || master_->state_ == State::Insert);
}

std::vector<BoundValue> SqlQuery::BindParameters() {
  Prepare();
  TakeParametersFromMaster();
  for (const QueryParameter& parameter : parameters_) {
    // Every parameter needs a value before anything runs. The error names the parameter and the
    // statement's first line.
    if (!parameter.IsGiven()) throw ParameterNotGiven(parameter.Name(), QueryIdentity(SQL()));
  }
  std::vector<BoundValue> values;
  values.reserve(markers_.size());
  // One value per marker, in marker order, so a name used twice is sent twice.
  for (const std::string& marker : markers_) {
    // Prepare built one parameter for each distinct marker name, so this lookup finds one.
    const QueryParameter& parameter = *FindParam(marker);
    values.push_back({parameter.EffectiveType(), parameter.ValueToSend()});
  }
  // Each run takes the values given for it, also when it fails: a retry
  // gives them again.
  for (QueryParameter& parameter : parameters_) parameter.MarkSent();
  return values;
}

void SqlQuery::Open() {
  // Closing first drops any unposted edit.
  Close();
  const std::vector<BoundValue> values = BindParameters();
  StatementResult result = RunStatement(GetConnection(), positionalText_, values);
  // A statement that returns no result set, such as an UPDATE, has to go through ExecSQL.
  if (result.columns.empty()) throw DatabaseError("07005", "the statement returned no result set");
  columns_ = std::move(result.columns);
  rows_ = MasterHidesRows() ? std::vector<ResultRow>() : std::move(result.rows);
  state_ = State::Browse;
  position_ = 0;
  // On an empty result the cursor is at both ends at once.
  eof_ = bof_ = rows_.empty();
  PositionChanged();
}

void SqlQuery::Close() {
  if (state_ == State::Inactive) return;
  state_ = State::Inactive;
  columns_.clear();
  rows_.clear();
  editBuffer_.clear();
  changed_.clear();
  position_ = 0;
  eof_ = bof_ = true;
}

void SqlQuery::RefreshDetail() {
  // Only active details reopen, and closed ones stay closed.
  if (Active()) Open();
}

void SqlQuery::PositionChanged() {
  for (SqlQuery* detail : details_) detail->RefreshDetail();
}

void SqlQuery::RequireActive(const char* action) const {
  if (state_ == State::Inactive) throw std::logic_error(std::string("cannot ") + action + ": the query is closed");
}

void SqlQuery::First() {
  RequireActive("move");
  // Moving away from an edited or inserted row first writes its pending changes.
  if (state_ != State::Browse) Post();
  position_ = 0;
  eof_ = bof_ = rows_.empty();
  PositionChanged();
}

void SqlQuery::Last() {
  RequireActive("move");
  if (state_ != State::Browse) Post();
  position_ = rows_.empty() ? 0 : rows_.size() - 1;
  eof_ = bof_ = rows_.empty();
  PositionChanged();
}

void SqlQuery::Next() {
  RequireActive("move");
  if (state_ != State::Browse) Post();
  bof_ = false;
  // On the last row, Next stays put and only sets eof_. bof_ clears because the cursor moved
  // forward or tried to.
  if (position_ + 1 < rows_.size()) {
    ++position_;
  } else {
    eof_ = true;
  }
  PositionChanged();
}

void SqlQuery::Prior() {
  RequireActive("move");
  if (state_ != State::Browse) Post();
  // On the first row, Prior stays put and sets bof_. eof_ stays set only when there are no rows.
  eof_ = rows_.empty();
  if (position_ > 0) {
    --position_;
  } else {
    bof_ = true;
  }
  PositionChanged();
}

std::optional<size_t> SqlQuery::FindField(std::string_view name) const {
  // Names compare case-insensitively, and the first matching column wins.
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (IEquals(columns_[i].name, name)) return i;
  }
  return std::nullopt;
}

QueryField SqlQuery::FieldByName(std::string_view name) {
  RequireActive("read a field");
  if (const auto index = FindField(name)) return QueryField(*this, *index);
  throw std::invalid_argument("Field '" + std::string(name) + "' not found");
}

// Assumes the result is not empty.
const ResultRow& SqlQuery::CurrentRow() const { return rows_[position_]; }

bool SqlQuery::Locate(std::string_view fieldNames, const std::vector<FieldValue>& values, LocateOptions options) {
  RequireActive("locate");
  const std::vector<std::string> names = SplitFieldNames(fieldNames);
  // Field names are separated by ';', and each one needs a value at the same position in values.
  if (names.size() != values.size()) throw std::invalid_argument("Locate needs one value per field");
  std::vector<size_t> indexes;
  for (const std::string& name : names) {
    const auto index = FindField(name);
    if (!index) throw std::invalid_argument("Field '" + name + "' not found");
    indexes.push_back(*index);
  }
  // The search starts from the first row whatever the cursor and stops at the first row where
  // every field matches.
  for (size_t row = 0; row < rows_.size(); ++row) {
    bool all = true;
    for (size_t i = 0; i < indexes.size() && all; ++i) {
      all = ValuesMatch(rows_[row][indexes[i]], values[i], options.caseInsensitive);
    }
    if (all) {
      // A pending edit is posted only when a match is found. A failed search leaves the cursor and
      // the edit state unchanged.
      if (state_ != State::Browse) Post();
      position_ = row;
      eof_ = bof_ = false;
      PositionChanged();
      return true;
    }
  }
  return false;
}

void SqlQuery::SetFieldValue(size_t index, FieldValue value) {
  if (state_ != State::Edit && state_ != State::Insert) {
    throw std::logic_error("cannot set field '" + columns_[index].name + "': the row is not being edited");
  }
  // The value is converted before it is stored, so a bad value throws here and leaves both the
  // buffer and changed_ untouched.
  editBuffer_[index] = ConvertForColumn(columns_[index], value);
  changed_.insert(index);
}

void SqlQuery::Edit() {
  RequireActive("edit");
  // Calling Edit again keeps the buffer and its changes.
  if (state_ == State::Edit || state_ == State::Insert) return;
  if (rows_.empty()) throw std::logic_error("cannot edit: the query has no rows");
  // The buffer starts as a copy of the current row, and changed_ records which columns have been
  // set since.
  editBuffer_ = CurrentRow();
  changed_.clear();
  state_ = State::Edit;
}

void SqlQuery::Insert() {
  RequireActive("insert");
  if (state_ != State::Browse) Post();
  // A new row starts with every column NULL. The details are notified, and through MasterHidesRows
  // they reopen empty.
  editBuffer_.assign(columns_.size(), FieldValue());
  changed_.clear();
  state_ = State::Insert;
  PositionChanged();
}

std::string SqlQuery::UpdatableTable() const {
  // The table comes from the statement text, so the statement must read exactly one table.
  if (const auto table = SingleTableOf(CommandText())) return *table;
  throw DatabaseError("HY000", "cannot write the row back: the query does not read exactly one table");
}

std::vector<size_t> SqlQuery::KeyColumnsOf(const std::string& table) {
  std::vector<size_t> indexes;
  for (const std::string& key : GetConnection().PrimaryKey(table)) {
    const auto index = FindField(key);
    // A key column missing from the result leaves the row without identity:
    // then every column identifies it.
    if (!index) return {};
    indexes.push_back(*index);
  }
  return indexes;
}

void SqlQuery::Post() {
  if (state_ == State::Browse || state_ == State::Inactive) return;
  // The table is found before any state changes. If that lookup or the statement fails, the query
  // stays in its edit state with its buffer intact.
  const std::string table = UpdatableTable();
  if (state_ == State::Insert) {
    const RowStatement insert = BuildInsert(table, columns_, editBuffer_, changed_);
    RunStatement(GetConnection(), insert.text, insert.values);
    // The buffer as posted becomes the new last row, without being re-read from the database.
    rows_.push_back(std::move(editBuffer_));
    position_ = rows_.size() - 1;
  } else if (!changed_.empty()) {
    const RowStatement update = BuildUpdate(table, columns_, CurrentRow(), editBuffer_, changed_, KeyColumnsOf(table));
    const StatementResult result = RunStatement(GetConnection(), update.text, update.values);
    // Exactly one row must change. Zero or several means the key columns no longer pick out the
    // row as it was read.
    if (result.rowsAffected != 1) {
      throw DatabaseError("HY000", result.rowsAffected == 0
                                       ? "row changed or deleted since it was read (table " + table + ")"
                                       : "more than one row of " + table + " matched the edited row");
    }
    rows_[position_] = std::move(editBuffer_);
  }
  editBuffer_.clear();
  changed_.clear();
  state_ = State::Browse;
  // After a post the cursor sits on a row, so neither end flag is set.
  eof_ = bof_ = false;
  PositionChanged();
}

void SqlQuery::Cancel() {
  if (state_ != State::Edit && state_ != State::Insert) return;
  const bool wasInsert = state_ == State::Insert;
  editBuffer_.clear();
  changed_.clear();
  state_ = State::Browse;
  // Only a cancelled insert notifies the details, since only Insert had emptied them.
  if (wasInsert) PositionChanged();
}

int64_t SqlQuery::ExecSQL() {
  // Runs without closing the query or moving its cursor, binding parameters the same way as Open.
  const std::vector<BoundValue> values = BindParameters();
  const StatementResult result = RunStatement(GetConnection(), positionalText_, values);
  return result.rowsAffected;
}

}  // namespace vardbro
