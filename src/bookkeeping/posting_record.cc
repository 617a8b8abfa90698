/*
 * Maps a template side to the voucher row's amount column, or rejects it.
 */
#include "bookkeeping/posting_record.h"

#include "util/text.h"

namespace vardbro {

std::optional<std::string> VoucherColumn(std::string_view side) {
  std::string column = ToUpperAscii(Trim(side));
  if (column == "DEBET" || column == "KREDIT") return column;
  return std::nullopt;
}

}  // namespace vardbro
