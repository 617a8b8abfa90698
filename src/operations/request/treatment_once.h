#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <tuple>

#include "db/sources/source_rows.h"

namespace vardbro {

// Keeps a claim from carrying one treatment twice. The source queries list a
// treatment once per tooth and surface it was done on — each of those is an
// element of its own — but some list it again for every price period that
// matches (the clinic's own and the general one); those repeats are
// dropped, the first row of a treatment, tooth and surface being the one
// taken.
class TreatmentOnce {
 public:
  // Whether the treatment `uniknr` at `place` (its tooth and position
  // codes) is one not seen before; remembers it.
  bool First(int64_t uniknr, const ToothPlace& place);

 private:
  std::set<std::tuple<int64_t, std::string, std::string>> seen_;
};

}  // namespace vardbro
