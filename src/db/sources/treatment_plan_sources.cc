/*
 * Opens and reads the treatment-plan and pre-assessment queries of dm.sources: plan visit dates
 * and treatments, a form's treatments, plan prices, the current form and special-dental-care
 * applications. The Open functions close a query, bind its parameters and open it. The readers
 * then walk it from First and copy rows into the values of source_rows.h. ReadPlanRows shares one
 * line reader across both plan families, taking the head from the first row through a function
 * passed in. PlanVisitDates and AllPlanVisitsHaveDates read planVisitDates as OpenPlanVisitDates
 * left it.
 */
#include "db/sources/treatment_plan_sources.h"

#include <string>

#include "db/query/statement_runner.h"
#include "db/sources/price_periods.h"
#include "db/sources/source_row_reading.h"

namespace vardbro {

using namespace row_reading;

namespace {

// The head fields every plan source selects.
PlanHead ReadCommonHead(SqlQuery& row) {
  PlanHead head;
  // Every column here is read through FieldByName, so each query using this head must select all
  // of them.
  head.kliniknr = Integer32(row, "KLINIKNR");
  head.levnr1 = row.FieldByName("LEVNR1").AsString();
  head.vardgivare = row.FieldByName("VARDGIVARE").AsString();
  head.patientKey = ReadPatientKey(row);
  return head;
}

// The query must already be open. The head is read only when there are rows, and the loop starts
// on that same first row, so it is also the first line. An empty result gives a default head and
// no lines.
PlanRows ReadPlanRows(SqlQuery& query, PlanHead (*readHead)(SqlQuery&)) {
  PlanRows rows;
  query.First();
  if (!query.IsEmpty()) rows.head = readHead(query);
  for (; !query.Eof(); query.Next()) rows.lines.push_back(ReadPlanLine(query));
  return rows;
}

// The plan, registration and patient keys as the client sent them, bound as
// the numbers their columns hold.
void SetPlanKeys(SqlQuery& query, std::string_view planNumber, std::string_view registrationNumber,
                 std::string_view patientNumber) {
  query.ParamByName("terapiplannr1").SetAsIntegerText(planNumber);
  query.ParamByName("regnr1").SetAsIntegerText(registrationNumber);
  query.ParamByName("patientnr1").SetAsIntegerText(patientNumber);
}

}  // namespace

bool StbApplicationIsPending(DataModule& dm, int32_t planNumber, int32_t rowNumber) {
  // Runs on database2 with ? placeholders bound by position, plan number first, then row number.
  // Pending means signed but not yet sent.
  const StatementResult rows = RunStatement(dm.database2,
                                            "SELECT COUNT(*) FROM PATFHPSTB WHERE TERAPIPLANNR = ? AND LOPNR = ? AND "
                                            "SIGNERAD IS NOT NULL AND SKICKAD IS NULL",
                                            {BoundValue::Integer(planNumber), BoundValue::Integer(rowNumber)});
  // A COUNT(*) query gives one row, so at(0).at(0) is present. Any count above zero means pending.
  return rows.rows.at(0).at(0).AsInteger() > 0;
}

void OpenFormTreatments(DataModule& dm, int32_t planNumber) {
  SqlQuery& query = dm.sources.formTreatments;
  query.Close();
  // The form statement names the plan in four parameters, and all four are bound to the same
  // number.
  for (const char* name : {"terapiplannr1", "terapiplannr2", "terapiplannr3", "terapiplannr4"}) {
    query.ParamByName(name).SetAsInteger(planNumber);
  }
  query.Open();
}

SqlQuery& OpenPlanPrice(DataModule& dm, int32_t therapyNumber, int32_t kliniknr, const DateTimeValue& datum) {
  ClaimSourceQueries& sources = dm.sources;
  // dm.periodMappingsExist chooses the statement. FindParam makes the period parameter optional,
  // so PrisperiodForDate is called only when the chosen statement has prisperiodnr.
  SqlQuery& query = dm.periodMappingsExist ? sources.planPriceInPeriod : sources.planPriceByDate;
  query.Close();
  query.ParamByName("UNIKNR").SetAsInteger(therapyNumber);
  if (QueryParameter* period = query.FindParam("prisperiodnr")) {
    period->SetAsInteger(PrisperiodForDate(dm, kliniknr, datum));
  }
  query.Open();
  // Returns the query still open, for the caller to read.
  return query;
}

std::optional<PlanPrice> ReadPlanPrice(DataModule& dm, int32_t therapyNumber, int32_t kliniknr,
                                       const DateTimeValue& datum) {
  SqlQuery& price = OpenPlanPrice(dm, therapyNumber, kliniknr, datum);
  // No row means no price. Otherwise only the first row is read.
  if (price.IsEmpty()) return std::nullopt;
  price.First();
  // The amount columns read NULL as zero through AsCurrency, except REFERENSPRIS, which keeps NULL
  // as nullopt. The list columns are reduced to whether they hold a value.
  return PlanPrice{.fkCode = price.FieldByName("FK_KOD").AsString(),
                   .listMinutes = price.FieldByName("ANTALMIN").AsCurrency(),
                   .clinicPrice = price.FieldByName("KLINIKPRIS").AsCurrency(),
                   .labShare = price.FieldByName("LTERSATTNING").AsCurrency(),
                   .referencePrice = AmountOrNull(price, "REFERENSPRIS"),
                   .hasAutomaticAmount = !price.FieldByName("BELOPP_AUTO").IsNull(),
                   .hasManualAmount = !price.FieldByName("BELOPP_MAN").IsNull(),
                   .hasSubsidyList = !price.FieldByName("SUBNAMN").IsNull(),
                   .hasOwnList = !price.FieldByName("ENAMN").IsNull()};
}

// Reads the current row only. UNIKNR and KLINIKNR are cast down to 32 bits, and UNIKNR is also
// kept as text.
PlanLine ReadPlanLine(SqlQuery& row) {
  const QueryField visitDate = row.FieldByName("datum");
  // Only REFERRAL and the tooth columns may be missing. Every other column is read through
  // FieldByName and must be selected.
  PlanLine line{.uniknr = static_cast<int32_t>(row.FieldByName("UNIKNR").AsInteger()),
                .uniknrText = row.FieldByName("UNIKNR").AsString(),
                .diagnosis = row.FieldByName("diagnoskod").AsString(),
                .visitDate = visitDate.IsNull() ? std::nullopt : std::optional(visitDate.AsDateTime()),
                .planDate = std::nullopt,
                .kliniknr = static_cast<int32_t>(row.FieldByName("KLINIKNR").AsInteger()),
                .alternative = IsYes(row, "altkod"),
                .referral = IsYes(row, "REFERRAL"),
                .place = ReadToothPlace(row),
                .ownPrice = AmountOrNull(row, "EGETPRIS"),
                .minutes = row.FieldByName("ANTAL_MIN").AsCurrency(),
                .fkAmount = AmountOrNull(row, "FKBELOPP")};
  // planDate is set only when TERAPIPLANDATUM is selected, and a selected NULL reads as the zero
  // date.
  if (row.FindField("TERAPIPLANDATUM")) line.planDate = row.FieldByName("TERAPIPLANDATUM").AsDateTime();
  return line;
}

// Does not open the query. It reads planVisitDates as OpenPlanVisitDates left it, skips NULL dates
// and leaves the cursor at Eof.
std::vector<DateTimeValue> PlanVisitDates(DataModule& dm) {
  SqlQuery& dates = dm.sources.planVisitDates;
  std::vector<DateTimeValue> visits;
  for (dates.First(); !dates.Eof(); dates.Next()) {
    if (!dates.FieldByName("DATUM").IsNull()) visits.push_back(dates.FieldByName("DATUM").AsDateTime());
  }
  return visits;
}

void OpenPlanVisitDates(DataModule& dm, std::string_view planNumber, std::string_view registrationNumber,
                        std::string_view patientNumber) {
  SqlQuery& query = dm.sources.planVisitDates;
  query.Close();
  SetPlanKeys(query, planNumber, registrationNumber, patientNumber);
  query.Open();
}

void OpenPlanVisitTreatments(DataModule& dm, const DateTimeValue& dt1, const DateTimeValue& dt2,
                             std::string_view planNumber, std::string_view registrationNumber,
                             std::string_view patientNumber) {
  SqlQuery& query = dm.sources.planVisitTreatments;
  query.Close();
  query.ParamByName("datum11").SetAsDateTime(dt1);
  query.ParamByName("datum12").SetAsDateTime(dt2);
  SetPlanKeys(query, planNumber, registrationNumber, patientNumber);
  query.Open();
}

// Returns false when the query is closed or empty. Otherwise it stops at the first NULL DATUM,
// then rewinds to First so later readers start at the top.
bool AllPlanVisitsHaveDates(DataModule& dm) {
  SqlQuery& query = dm.sources.planVisitDates;
  if (!query.Active() || query.IsEmpty()) return false;
  bool allDated = true;
  for (query.First(); !query.Eof() && allDated; query.Next()) {
    allDated = !query.FieldByName("DATUM").IsNull();
  }
  query.First();
  return allDated;
}

FormKey ReadFormKey(SqlQuery& row) {
  return {.plan = Integer32(row, "TERAPIPLANNR"), .lopnr = Integer32(row, "LOPNR")};
}

// Reruns currentForm with whatever parameters are already bound. No rows means no form.
std::optional<PreAssessmentForm> ReadCurrentPreAssessmentForm(DataModule& dm) {
  SqlQuery& form = dm.sources.currentForm;
  form.Close();
  form.Open();
  if (form.IsEmpty()) return std::nullopt;
  return PreAssessmentForm{.sent = !form.FieldByName("SKICKATDATUM").IsNull(),
                           .fritext = form.FieldByName("FRITEXT").AsString(),
                           .fklopnr = Integer32(form, "FKLOPNR")};
}

StbApplication ReadStbApplication(SqlQuery& row) {
  return {.key = ReadFormKey(row),
          .orgnr = row.FieldByName("ORGNR").AsString(),
          .levnr1 = row.FieldByName("LEVNR1").AsString(),
          .klinikchef = row.FieldByName("KLINIKCHEF").AsString(),
          .patientKey = ReadPatientKey(row),
          .kod = row.FieldByName("KOD").AsString(),
          .fklopnr = Integer32(row, "FKLOPNR"),
          .kliniknr = Integer32(row, "KLINIKNR")};
}

// The visit head adds TILLFALLENR and the claim usage to the common fields. The lambda captures
// nothing, so it converts to the function pointer that ReadPlanRows takes.
PlanRows ReadPlanVisitRows(DataModule& dm, const DateTimeValue& dt1, const DateTimeValue& dt2,
                           std::string_view planNumber, std::string_view registrationNumber,
                           std::string_view patientNumber) {
  OpenPlanVisitTreatments(dm, dt1, dt2, planNumber, registrationNumber, patientNumber);
  return ReadPlanRows(dm.sources.planVisitTreatments, [](SqlQuery& row) {
    PlanHead head = ReadCommonHead(row);
    head.tillfallenr = Integer32(row, "TILLFALLENR");
    head.usage = ReadClaimUsage(row);
    return head;
  });
}

// The form head adds ORGNR and KLINIKCHEF instead and leaves usage at its defaults.
PlanRows ReadPreAssessmentRows(DataModule& dm, int32_t planNumber) {
  OpenFormTreatments(dm, planNumber);
  return ReadPlanRows(dm.sources.formTreatments, [](SqlQuery& row) {
    PlanHead head = ReadCommonHead(row);
    head.orgnr = row.FieldByName("ORGNR").AsString();
    head.klinikchef = row.FieldByName("KLINIKCHEF").AsString();
    return head;
  });
}

}  // namespace vardbro
