#pragma once

#include <string>
#include <vector>

#include "db/data_module.h"
#include "db/query/statement_runner.h"

namespace vardbro::claims_bench {

// The statement of the basket query that a submission of the new price list
// runs (the clinic's price period when FKKOPPLINGAR exists), with positional
// markers, and the values it is run with; only the basket number changes
// from one basket to the next.
class BasketStatement {
 public:
  // Opens the basket query for `basket` on the connected module, as the
  // command does, and keeps its statement and values.
  BasketStatement(DataModule& module, int basket);

  const std::string& Text() const { return text_; }
  std::vector<BoundValue> ValuesFor(int basket) const;

 private:
  std::string text_;
  std::vector<std::string> markers_;
  std::vector<BoundValue> values_;
};

// The index of a column of the basket query's result, by name in any letter
// case; throws std::logic_error when it has none.
size_t ColumnIndex(const StatementResult& lines, std::string_view name);

}  // namespace vardbro::claims_bench
