#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/data_module.h"
#include "db/query/field_value.h"

// The treatments of a cash-desk basket, through the basket query that suits
// the price list: qryTerapiSirkaG2OLD for the old list (any type but "2"),
// for the new list qryTerapiSirkaG4 in the clinic's price period when
// FKKOPPLINGAR exists, else qryTerapiSirkaG2NYA.
namespace vardbro {

// Chooses dm.sources.qryTerapiSirkaG2 and opens it for the basket; the
// period is the one of the basket's first treatment's date and clinic.
void TerapiSirkaG2_Open(TDM2& dm, std::string_view sKundkorgNr, std::string_view prislistetyp);
// Closes the chosen query, when one was chosen.
void TerapiSirkaG2_Close(TDM2& dm);

// A field of the current basket row. Throw std::logic_error when no basket
// query was opened, std::invalid_argument for an unknown field.
int64_t TerapiSirkaG2_GetInt(TDM2& dm, std::string_view sFieldName);
std::string TerapiSirkaG2_GetString(TDM2& dm, std::string_view sFieldName);
bool TerapiSirkaG2_IsNull(TDM2& dm, std::string_view sFieldName);
// The latest treatment date ("datum") from the current row to the last, the
// zero date when there is none; the query is left on its first row.
DateTimeValue TerapiSirkaG2_GetMaxDatum(TDM2& dm);

}  // namespace vardbro
