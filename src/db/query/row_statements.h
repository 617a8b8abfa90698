#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "db/query/statement_runner.h"

// The statements that write an edited or inserted row back to its table.
namespace vardbro {

// The table a SELECT reads when it reads exactly one ("SELECT * FROM FK WHERE
// …"); nullopt for a join, a list of tables or no FROM at all.
std::optional<std::string> SingleTableOf(std::string_view select);

// A statement ready for RunStatement.
struct RowStatement {
  std::string text;
  std::vector<BoundValue> values;
};

// INSERT INTO table (the assigned columns) VALUES (…).
RowStatement BuildInsert(const std::string& table, const std::vector<ResultColumn>& columns, const ResultRow& row,
                         const std::set<size_t>& assigned);

// UPDATE table SET (the changed columns) WHERE each key column and each
// changed column still holds its original value (NULL tested with IS NULL).
// With no key, every comparable column identifies the row. A row that someone
// else changed or deleted in between is therefore not updated.
RowStatement BuildUpdate(const std::string& table, const std::vector<ResultColumn>& columns, const ResultRow& original,
                         const ResultRow& edited, const std::set<size_t>& changed,
                         const std::vector<size_t>& keyColumns);

}  // namespace vardbro
