#pragma once

#include "support/test_database.h"

namespace vardbro::claims_bench {

inline constexpr int kLinesPerBasket = 10;

// Adds `count` cash-desk baskets numbered from `first` to the demo clinic's
// database, each the paid visit of its own for Sven (patient 1001) with ten
// performed treatments that all go to FK: examinations, fillings, crowns and
// jaw treatments at the clinic's own prices of November 2026. A basket's
// treatments and events are numbered basket * 10 + line.
void AddBaskets(testing::TestDatabase& database, int first, int count);

}  // namespace vardbro::claims_bench
