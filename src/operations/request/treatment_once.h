#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <tuple>

#include "db/query/nv_ado_query.h"

namespace vardbro {

// Keeps a claim from carrying one treatment twice. The source queries list a
// treatment once per tooth and surface it was done on — each of those is an
// element of its own — but some list it again for every price period that
// matches (the clinic's own and the general one); those repeats are
// dropped, the first row of a treatment, tooth and surface being the one
// taken.
class TreatmentOnce {
 public:
  // Whether the query's current row (UNIKNR, tooth and position codes) is
  // one not seen before; remembers it.
  bool First(TNVAdoQuery& row);

 private:
  std::set<std::tuple<int64_t, std::string, std::string>> seen_;
};

}  // namespace vardbro
