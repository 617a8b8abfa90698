/*
 * Appends one named amount for a voucher, keeping the order of addition.
 */
#include "bookkeeping/sum_list.h"

namespace vardbro {

void PostingSums::AddPris(std::string_view prisnamn, int32_t vernr, Currency apris) {
  items_.push_back(PostingSum{apris, std::string(prisnamn), vernr});
}

}  // namespace vardbro
