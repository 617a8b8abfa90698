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
  head.kliniknr = Integer32(row, "KLINIKNR");
  head.levnr1 = row.FieldByName("LEVNR1").AsString();
  head.vardgivare = row.FieldByName("VARDGIVARE").AsString();
  head.patientKey = ReadPatientKey(row);
  return head;
}

PlanRows ReadPlanRows(SqlQuery& query, PlanHead (*readHead)(SqlQuery&)) {
  PlanRows rows;
  query.First();
  if (!query.IsEmpty()) rows.head = readHead(query);
  for (; !query.Eof(); query.Next()) rows.lines.push_back(ReadPlanLine(query));
  return rows;
}

// The plan, registration and patient keys as the client sent them, bound as
// the numbers their columns hold.
void SetPlanKeys(SqlQuery& query, std::string_view sTerapiplanNr, std::string_view sRegNr,
                 std::string_view sPatientNr) {
  query.ParamByName("terapiplannr1").SetAsIntegerText(sTerapiplanNr);
  query.ParamByName("regnr1").SetAsIntegerText(sRegNr);
  query.ParamByName("patientnr1").SetAsIntegerText(sPatientNr);
}

}  // namespace

bool PatfhpStb_IsPending(DataModule& dm, int32_t iTerapiplanNr, int32_t iLopNr) {
  const StatementResult rows = RunStatement(dm.Database2,
                                            "SELECT COUNT(*) FROM PATFHPSTB WHERE TERAPIPLANNR = ? AND LOPNR = ? AND "
                                            "SIGNERAD IS NOT NULL AND SKICKAD IS NULL",
                                            {BoundValue::Integer(iTerapiplanNr), BoundValue::Integer(iLopNr)});
  return rows.rows.at(0).at(0).AsInteger() > 0;
}

void FHP1_Open(DataModule& dm, int32_t iTerapiplanNr) {
  SqlQuery& query = dm.sources.ADOQFHP1;
  query.Close();
  for (const char* name : {"terapiplannr1", "terapiplannr2", "terapiplannr3", "terapiplannr4"}) {
    query.ParamByName(name).SetAsInteger(iTerapiplanNr);
  }
  query.Open();
}

SqlQuery& FHP2_Open(DataModule& dm, int32_t iUnikNr, int32_t kliniknr, const DateTimeValue& datum) {
  ClaimSourceQueries& sources = dm.sources;
  SqlQuery& query = dm.FKKOPPLINGARexists ? sources.ADOQFHP2G4 : sources.ADOQFHP2G2;
  query.Close();
  query.ParamByName("UNIKNR").SetAsInteger(iUnikNr);
  if (QueryParameter* period = query.FindParam("prisperiodnr")) {
    period->SetAsInteger(PrisperiodForDate(dm, kliniknr, datum));
  }
  query.Open();
  return query;
}

std::optional<PlanPrice> ReadPlanPrice(DataModule& dm, int32_t iUnikNr, int32_t kliniknr, const DateTimeValue& datum) {
  SqlQuery& price = FHP2_Open(dm, iUnikNr, kliniknr, datum);
  if (price.IsEmpty()) return std::nullopt;
  price.First();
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

PlanLine ReadPlanLine(SqlQuery& row) {
  const QueryField visitDate = row.FieldByName("datum");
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
  if (row.FindField("TERAPIPLANDATUM")) line.planDate = row.FieldByName("TERAPIPLANDATUM").AsDateTime();
  return line;
}

std::vector<DateTimeValue> TerapiPlan_Dates(DataModule& dm) {
  SqlQuery& dates = dm.sources.ADOTerapiplan;
  std::vector<DateTimeValue> visits;
  for (dates.First(); !dates.Eof(); dates.Next()) {
    if (!dates.FieldByName("DATUM").IsNull()) visits.push_back(dates.FieldByName("DATUM").AsDateTime());
  }
  return visits;
}

void Terapiplan_Open(DataModule& dm, std::string_view sTerapiplanNr, std::string_view sRegNr,
                     std::string_view sPatientNr) {
  SqlQuery& query = dm.sources.ADOTerapiplan;
  query.Close();
  SetPlanKeys(query, sTerapiplanNr, sRegNr, sPatientNr);
  query.Open();
}

void TerapiPlan1_Open(DataModule& dm, const DateTimeValue& dt1, const DateTimeValue& dt2,
                      std::string_view sTerapiplanNr, std::string_view sRegNr, std::string_view sPatientNr) {
  SqlQuery& query = dm.sources.ADOTerapiplan1;
  query.Close();
  query.ParamByName("datum11").SetAsDateTime(dt1);
  query.ParamByName("datum12").SetAsDateTime(dt2);
  SetPlanKeys(query, sTerapiplanNr, sRegNr, sPatientNr);
  query.Open();
}

bool TerapiPlan_AllaHarDatum(DataModule& dm) {
  SqlQuery& query = dm.sources.ADOTerapiplan;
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

std::optional<PreAssessmentForm> ReadCurrentPreAssessmentForm(DataModule& dm) {
  SqlQuery& form = dm.sources.ADOQFHPenpost;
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

PlanRows ReadPlanVisitRows(DataModule& dm, const DateTimeValue& dt1, const DateTimeValue& dt2,
                           std::string_view sTerapiplanNr, std::string_view sRegNr, std::string_view sPatientNr) {
  TerapiPlan1_Open(dm, dt1, dt2, sTerapiplanNr, sRegNr, sPatientNr);
  return ReadPlanRows(dm.sources.ADOTerapiplan1, [](SqlQuery& row) {
    PlanHead head = ReadCommonHead(row);
    head.tillfallenr = Integer32(row, "TILLFALLENR");
    head.usage = ReadClaimUsage(row);
    return head;
  });
}

PlanRows ReadPreAssessmentRows(DataModule& dm, int32_t iTerapiplanNr) {
  FHP1_Open(dm, iTerapiplanNr);
  return ReadPlanRows(dm.sources.ADOQFHP1, [](SqlQuery& row) {
    PlanHead head = ReadCommonHead(row);
    head.orgnr = row.FieldByName("ORGNR").AsString();
    head.klinikchef = row.FieldByName("KLINIKCHEF").AsString();
    return head;
  });
}

}  // namespace vardbro
