/*
 * Builds the statements that write one row back to its table: SingleTableOf scans a SELECT's
 * top-level tokens for the one table after FROM, and BuildInsert and BuildUpdate produce text with
 * "?" markers together with the BoundValues in marker order. BuildUpdate's WHERE compares original
 * values, so a row changed since it was read matches nothing.
 */
#include "db/query/row_statements.h"

#include <cctype>

#include "util/text.h"

namespace vardbro {

namespace {

// Dots, brackets, '#' and '@' count as word characters so names such as "dbo.FK" or "[FK]" stay
// one token.
bool IsWordCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.' || c == '[' || c == ']' || c == '#' ||
         c == '@';
}

// The words and single punctuation characters of a statement outside string
// literals, with the depth of parentheses each stands at.
struct Token {
  std::string text;
  int depth = 0;
};

std::vector<Token> Tokens(std::string_view text) {
  std::vector<Token> tokens;
  int depth = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    // A quoted literal is skipped whole, so a FROM or comma inside a string is never seen; an
    // unclosed quote ends the scan.
    if (c == '\'') {
      const size_t end = text.find('\'', pos + 1);
      pos = end == std::string_view::npos ? text.size() : end + 1;
    } else if (IsWordCharacter(c)) {
      size_t end = pos;
      while (end < text.size() && IsWordCharacter(text[end])) ++end;
      tokens.push_back({std::string(text.substr(pos, end - pos)), depth});
      pos = end;
    } else {
      if (c == '(') ++depth;
      if (c == ')') --depth;
      // Whitespace separates tokens but is not kept as one.
      if (std::isspace(static_cast<unsigned char>(c)) == 0) tokens.push_back({std::string(1, c), depth});
      ++pos;
    }
  }
  return tokens;
}

bool IsJoinWord(const std::string& word) {
  for (const char* join : {"JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "OUTER", "APPLY"}) {
    if (IEquals(word, join)) return true;
  }
  return false;
}

// A value is appended only when a marker is written, which keeps the values aligned with the "?"
// markers.
std::string Comparison(const std::string& column, const FieldValue& original, std::vector<BoundValue>& values) {
  if (original.IsNull()) return column + " IS NULL";
  values.push_back({ParamTypeOf(original), original});
  return column + " = ?";
}

}  // namespace

std::optional<std::string> SingleTableOf(std::string_view select) {
  const std::vector<Token> tokens = Tokens(select);
  for (size_t i = 0; i < tokens.size(); ++i) {
    // Only a FROM outside parentheses counts, so a subquery's FROM is passed over.
    if (tokens[i].depth != 0 || !IEquals(tokens[i].text, "FROM")) continue;
    // A FROM followed by "(" or by nothing gives nullopt.
    if (i + 1 >= tokens.size() || !IsWordCharacter(tokens[i + 1].text.front())) return std::nullopt;
    std::string table = tokens[i + 1].text;
    // An alias may follow; a comma or a join word means several tables.
    for (size_t j = i + 2; j < tokens.size() && tokens[j].depth == 0; ++j) {
      const std::string& word = tokens[j].text;
      if (word == "," || IsJoinWord(word)) return std::nullopt;
      if (IEquals(word, "WHERE") || IEquals(word, "ORDER") || IEquals(word, "GROUP") || IEquals(word, "UNION")) break;
    }
    return table;
  }
  return std::nullopt;
}

RowStatement BuildInsert(const std::string& table, const std::vector<ResultColumn>& columns, const ResultRow& row,
                         const std::set<size_t>& assigned) {
  RowStatement statement;
  // With no field set, the row is inserted with the table's defaults.
  if (assigned.empty()) {
    statement.text = "INSERT INTO " + table + " DEFAULT VALUES";
    return statement;
  }
  std::string names;
  std::string markers;
  // std::set keeps the indexes ascending, so columns and values follow result-column order.
  for (const size_t i : assigned) {
    if (!names.empty()) {
      names += ", ";
      markers += ", ";
    }
    names += columns[i].name;
    markers += '?';
    statement.values.push_back({ParamTypeOf(row[i]), row[i]});
  }
  statement.text = "INSERT INTO " + table + " (" + names + ") VALUES (" + markers + ")";
  return statement;
}

RowStatement BuildUpdate(const std::string& table, const std::vector<ResultColumn>& columns, const ResultRow& original,
                         const ResultRow& edited, const std::set<size_t>& changed,
                         const std::vector<size_t>& keyColumns) {
  RowStatement statement;
  std::string assignments;
  // SET values are pushed first, so their markers come before those of the WHERE.
  for (const size_t i : changed) {
    if (!assignments.empty()) assignments += ", ";
    assignments += columns[i].name + " = ?";
    statement.values.push_back({ParamTypeOf(edited[i]), edited[i]});
  }
  std::set<size_t> criteria(keyColumns.begin(), keyColumns.end());
  // Example: key {0}, changed {2} gives WHERE col0 = ? AND col2 = ?, both bound to original
  // values.
  if (keyColumns.empty()) {
    for (size_t i = 0; i < columns.size(); ++i) criteria.insert(i);
  } else {
    criteria.insert(changed.begin(), changed.end());
  }
  std::string where;
  for (const size_t i : criteria) {
    // Long columns cannot be compared, so they are left out of the WHERE.
    if (columns[i].isLong) continue;
    if (!where.empty()) where += " AND ";
    where += Comparison(columns[i].name, original[i], statement.values);
  }
  statement.text = "UPDATE " + table + " SET " + assignments;
  // When every criterion was long, the UPDATE has no WHERE.
  if (!where.empty()) statement.text += " WHERE " + where;
  return statement;
}

}  // namespace vardbro
