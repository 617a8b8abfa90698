/*
 * Captures the basket query's SQL once, with its named parameters turned into positional markers,
 * and stores the type and value bound to each marker. A benchmark can then rerun the statement for
 * other baskets through RunStatement without reopening the query.
 */
#include "claims_bench/basket_statement.h"

#include <stdexcept>

#include "db/query/named_parameters.h"
#include "db/sources/basket_sources.h"
#include "util/text.h"

namespace vardbro::claims_bench {

namespace {

constexpr std::string_view kBasketParameter = "kundkorgnr";

}  // namespace

BasketStatement::BasketStatement(DataModule& module, int basket) {
  SqlQuery& query = OpenBasketQuery(module, std::to_string(basket), "2");
  std::string statement;
  for (const std::string& line : query.SQL()) statement += line + "\n";
  PositionalStatement positional = ToPositional(statement);
  text_ = std::move(positional.text);
  markers_ = std::move(positional.markers);
  // Keeps one value per marker, in marker order, as the positional statement expects. A marker
  // with no matching query parameter throws std::logic_error.
  for (const std::string& marker : markers_) {
    const QueryParameter* parameter = query.FindParam(marker);
    if (parameter == nullptr) throw std::logic_error("the basket query has no parameter " + marker);
    values_.push_back({parameter->EffectiveType(), parameter->ValueToSend()});
  }
  query.Close();
}

std::vector<BoundValue> BasketStatement::ValuesFor(int basket) const {
  std::vector<BoundValue> values = values_;
  for (size_t i = 0; i < markers_.size(); ++i) {
    // Only markers named kundkorgnr, in any letter case, change. For basket 4105 an Integer
    // parameter gets 4105, and any other type gets the text "4105".
    if (!IEquals(markers_[i], kBasketParameter)) continue;
    values[i].value =
        values[i].type == ParamType::Integer ? FieldValue::Integer(basket) : FieldValue::Text(std::to_string(basket));
  }
  return values;
}

size_t ColumnIndex(const StatementResult& lines, std::string_view name) {
  for (size_t i = 0; i < lines.columns.size(); ++i) {
    if (IEquals(lines.columns[i].name, name)) return i;
  }
  throw std::logic_error("the basket query has no column " + std::string(name));
}

}  // namespace vardbro::claims_bench
