#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/query/field_value.h"

namespace vardbro {

// One named amount of a posting. The name is matched against the sum names of
// the account templates (M_BOKFSUMMOR_RT.SUMMANAMN), for example
// "%TerapibeloppFK%"; a negative amount is posted on the opposite side.
struct PostingSum {
  Currency summa;
  std::string summatyp;
  int32_t vernr = 0;  // the voucher (M_VERIFIKATION.VERIFIKATIONNR)
};

// The sums of one posting, in the order they were added.
class PostingSums {
 public:
  void AddPris(std::string_view prisnamn, int32_t vernr, Currency apris);
  const std::vector<PostingSum>& Items() const { return items_; }

 private:
  std::vector<PostingSum> items_;
};

}  // namespace vardbro
