#pragma once

#include <optional>
#include <string_view>

#include "db/data_module.h"
#include "db/query/nv_ado_query.h"
#include "db/sources/source_rows.h"

// The treatments of a cash-desk basket, through the basket query that suits
// the price list: basketOldPriceList for the old list (any type but "2"),
// for the new list basketInPeriod in the clinic's price period when
// FKKOPPLINGAR exists, else basketByDate.
namespace vardbro {

// The basket query for the price list type, opened for the basket; the
// period is the one of the basket's first treatment's date and clinic.
SqlQuery& OpenBasketQuery(DataModule& dm, std::string_view basketNumber, std::string_view prislistetyp);

// The basket's rows read through that query (which is left closed).
BasketRows ReadBasketRows(DataModule& dm, std::string_view basketNumber, std::string_view prislistetyp);
// The basket's claim for its reversal; nullopt when the basket is not found.
std::optional<ReversalBasket> ReadReversalBasket(DataModule& dm, int32_t kundkorgnr);
// One row of a basket query.
BasketLine ReadBasketLine(SqlQuery& row);

}  // namespace vardbro
