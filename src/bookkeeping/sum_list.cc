#include "bookkeeping/sum_list.h"

namespace vardbro {

void TSummatyp::AddPris(std::string_view prisnamn, int32_t vernr, Currency apris) {
  items_.push_back(TSumma{apris, std::string(prisnamn), vernr});
}

}  // namespace vardbro
