#pragma once

#include <cstdint>
#include <string_view>

#include "db/data_module.h"
#include "db/query/field_value.h"

// Treatment plans: their pre-assessment rows, occasion dates, therapies and
// the price and subsidy of a plan therapy.
namespace vardbro {

// Whether the special-dental-care application (PATFHPSTB, by plan and LOPNR)
// is still signed and unsent (Database2).
bool PatfhpStb_IsPending(TDM2& dm, int32_t iTerapiplanNr, int32_t iLopNr);
// ADOQFHP1 for the plan (all four parts).
void FHP1_Open(TDM2& dm, int32_t iTerapiplanNr);
// Chooses ADOQFHP2 (ADOQFHP2G4, in the clinic's price period on `datum`, when
// FKKOPPLINGAR exists, else ADOQFHP2G2) and opens it for the therapy.
void FHP2_Open(TDM2& dm, int32_t iUnikNr, int32_t kliniknr, const DateTimeValue& datum);
// ADOTerapiplan: the distinct occasion dates of the plan.
void Terapiplan_Open(TDM2& dm, std::string_view sTerapiplanNr, std::string_view sRegNr, std::string_view sPatientNr);
// ADOTerapiplan1: the plan's therapies whose occasion lies in [dt1, dt2] or
// has no date.
void TerapiPlan1_Open(TDM2& dm, const DateTimeValue& dt1, const DateTimeValue& dt2, std::string_view sTerapiplanNr,
                      std::string_view sRegNr, std::string_view sPatientNr);
// Whether every row of the open ADOTerapiplan has an occasion date (false
// when it has none or is not open); leaves it on its first row.
bool TerapiPlan_AllaHarDatum(TDM2& dm);

}  // namespace vardbro
