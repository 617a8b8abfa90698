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
bool PatfhpStb_IsPending(DataModule& dm, int32_t iTerapiplanNr, int32_t iLopNr);
// The form or application of a row of ADOQFHP or ADOQFHPSTB.
FormKey ReadFormKey(SqlQuery& row);
// The form of ADOQFHP's current row, read again through ADOQFHPenpost;
// nullopt when it is gone.
std::optional<PreAssessmentForm> ReadCurrentPreAssessmentForm(DataModule& dm);
// The current row of ADOQFHPSTB.
StbApplication ReadStbApplication(SqlQuery& row);
// ADOQFHP1 for the plan (all four parts).
void FHP1_Open(DataModule& dm, int32_t iTerapiplanNr);
// The pre-assessment form's rows through ADOQFHP1 (left open).
PlanRows ReadPreAssessmentRows(DataModule& dm, int32_t iTerapiplanNr);
// The price query for the therapy (ADOQFHP2G4, in the clinic's price period
// on `datum`, when FKKOPPLINGAR exists, else ADOQFHP2G2), opened.
SqlQuery& FHP2_Open(DataModule& dm, int32_t iUnikNr, int32_t kliniknr, const DateTimeValue& datum);
// Its first row; nullopt when the therapy has no price.
std::optional<PlanPrice> ReadPlanPrice(DataModule& dm, int32_t iUnikNr, int32_t kliniknr, const DateTimeValue& datum);
// ADOTerapiplan: the distinct occasion dates of the plan.
void Terapiplan_Open(DataModule& dm, std::string_view sTerapiplanNr, std::string_view sRegNr,
                     std::string_view sPatientNr);
// The dated occasions of the open ADOTerapiplan, in its order.
std::vector<DateTimeValue> TerapiPlan_Dates(DataModule& dm);
// ADOTerapiplan1: the plan's therapies whose occasion lies in [dt1, dt2] or
// has no date.
void TerapiPlan1_Open(DataModule& dm, const DateTimeValue& dt1, const DateTimeValue& dt2,
                      std::string_view sTerapiplanNr, std::string_view sRegNr, std::string_view sPatientNr);
// Those rows read through ADOTerapiplan1 (left open).
PlanRows ReadPlanVisitRows(DataModule& dm, const DateTimeValue& dt1, const DateTimeValue& dt2,
                           std::string_view sTerapiplanNr, std::string_view sRegNr, std::string_view sPatientNr);
// One row of ADOTerapiplan1 or ADOQFHP1.
PlanLine ReadPlanLine(SqlQuery& row);
// Whether every row of the open ADOTerapiplan has an occasion date (false
// when it has none or is not open); leaves it on its first row.
bool TerapiPlan_AllaHarDatum(DataModule& dm);

}  // namespace vardbro
