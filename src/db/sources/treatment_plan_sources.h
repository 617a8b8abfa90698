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
// is still signed and unsent (database2).
bool StbApplicationIsPending(DataModule& dm, int32_t planNumber, int32_t rowNumber);
// The form or application of a row of formsToSend or stbApplicationsToSend.
FormKey ReadFormKey(SqlQuery& row);
// The form of formsToSend's current row, read again through currentForm;
// nullopt when it is gone.
std::optional<PreAssessmentForm> ReadCurrentPreAssessmentForm(DataModule& dm);
// The current row of stbApplicationsToSend.
StbApplication ReadStbApplication(SqlQuery& row);
// formTreatments for the plan (all four parts).
void OpenFormTreatments(DataModule& dm, int32_t planNumber);
// The pre-assessment form's rows through formTreatments (left open).
PlanRows ReadPreAssessmentRows(DataModule& dm, int32_t planNumber);
// The price query for the therapy (planPriceInPeriod, in the clinic's price period
// on `datum`, when FKKOPPLINGAR exists, else planPriceByDate), opened.
SqlQuery& OpenPlanPrice(DataModule& dm, int32_t therapyNumber, int32_t kliniknr, const DateTimeValue& datum);
// Its first row; nullopt when the therapy has no price.
std::optional<PlanPrice> ReadPlanPrice(DataModule& dm, int32_t therapyNumber, int32_t kliniknr,
                                       const DateTimeValue& datum);
// planVisitDates: the distinct occasion dates of the plan.
void OpenPlanVisitDates(DataModule& dm, std::string_view planNumber, std::string_view registrationNumber,
                        std::string_view patientNumber);
// The dated occasions of the open planVisitDates, in its order.
std::vector<DateTimeValue> PlanVisitDates(DataModule& dm);
// planVisitTreatments: the plan's therapies whose occasion lies in [dt1, dt2] or
// has no date.
void OpenPlanVisitTreatments(DataModule& dm, const DateTimeValue& dt1, const DateTimeValue& dt2,
                             std::string_view planNumber, std::string_view registrationNumber,
                             std::string_view patientNumber);
// Those rows read through planVisitTreatments (left open).
PlanRows ReadPlanVisitRows(DataModule& dm, const DateTimeValue& dt1, const DateTimeValue& dt2,
                           std::string_view planNumber, std::string_view registrationNumber,
                           std::string_view patientNumber);
// One row of planVisitTreatments or formTreatments.
PlanLine ReadPlanLine(SqlQuery& row);
// Whether every row of the open planVisitDates has an occasion date (false
// when it has none or is not open); leaves it on its first row.
bool AllPlanVisitsHaveDates(DataModule& dm);

}  // namespace vardbro
