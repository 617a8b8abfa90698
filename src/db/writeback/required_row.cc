/*
 * Opens a keyed query and puts its current row into edit mode, closing the query and throwing when
 * the key finds no row, so callers can set fields and Post.
 */
#include "db/writeback/required_row.h"

#include <stdexcept>
#include <string>

namespace vardbro {

void EditRequiredRow(SqlQuery& query, std::string_view parameter, int64_t key, std::string_view what) {
  query.Close();
  query.ParamByName(parameter).SetAsInteger(key);
  query.Open();
  if (query.IsEmpty()) {
    query.Close();
    throw std::runtime_error("no " + std::string(what) + " = " + std::to_string(key));
  }
  query.Edit();
}

}  // namespace vardbro
