#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "db/data_module.h"
#include "db/query/field_value.h"
#include "db/query/nv_ado_query.h"
#include "db/sources/source_rows.h"

// Treatment plans: their pre-assessment rows, occasion dates, therapies and
// the price and subsidy of a plan therapy.
namespace vardbro {

// Whether the special-dental-care application (PATFHPSTB, by plan and LOPNR)
// is still signed and unsent (Database2).
bool PatfhpStb_IsPending(TDM2& dm, int32_t iTerapiplanNr, int32_t iLopNr);
// The form or application of a row of ADOQFHP or ADOQFHPSTB.
FormKey ReadFormKey(TNVAdoQuery& row);
// The form of ADOQFHP's current row, read again through ADOQFHPenpost;
// nullopt when it is gone.
std::optional<PreAssessmentForm> ReadCurrentPreAssessmentForm(TDM2& dm);
// The current row of ADOQFHPSTB.
StbApplication ReadStbApplication(TNVAdoQuery& row);
// ADOQFHP1 for the plan (all four parts).
void FHP1_Open(TDM2& dm, int32_t iTerapiplanNr);
// The pre-assessment form's rows through ADOQFHP1 (left open).
PlanRows ReadPreAssessmentRows(TDM2& dm, int32_t iTerapiplanNr);
// The price query for the therapy (ADOQFHP2G4, in the clinic's price period
// on `datum`, when FKKOPPLINGAR exists, else ADOQFHP2G2), opened.
TNVAdoQuery& FHP2_Open(TDM2& dm, int32_t iUnikNr, int32_t kliniknr, const DateTimeValue& datum);
// Its first row; nullopt when the therapy has no price.
std::optional<PlanPrice> ReadPlanPrice(TDM2& dm, int32_t iUnikNr, int32_t kliniknr, const DateTimeValue& datum);
// ADOTerapiplan: the distinct occasion dates of the plan.
void Terapiplan_Open(TDM2& dm, std::string_view sTerapiplanNr, std::string_view sRegNr, std::string_view sPatientNr);
// The dated occasions of the open ADOTerapiplan, in its order.
std::vector<DateTimeValue> TerapiPlan_Dates(TDM2& dm);
// ADOTerapiplan1: the plan's therapies whose occasion lies in [dt1, dt2] or
// has no date.
void TerapiPlan1_Open(TDM2& dm, const DateTimeValue& dt1, const DateTimeValue& dt2, std::string_view sTerapiplanNr,
                      std::string_view sRegNr, std::string_view sPatientNr);
// Those rows read through ADOTerapiplan1 (left open).
PlanRows ReadPlanVisitRows(TDM2& dm, const DateTimeValue& dt1, const DateTimeValue& dt2, std::string_view sTerapiplanNr,
                           std::string_view sRegNr, std::string_view sPatientNr);
// One row of ADOTerapiplan1 or ADOQFHP1.
PlanLine ReadPlanLine(TNVAdoQuery& row);
// Whether every row of the open ADOTerapiplan has an occasion date (false
// when it has none or is not open); leaves it on its first row.
bool TerapiPlan_AllaHarDatum(TDM2& dm);

}  // namespace vardbro
