#include "db/sources/treatment_plan_sources.h"

#include <string>

#include "db/query/statement_runner.h"
#include "db/sources/price_periods.h"

namespace vardbro {

namespace {

// The plan, registration and patient keys as the client sent them, bound as
// the numbers their columns hold.
void SetPlanKeys(TNVAdoQuery& query, std::string_view sTerapiplanNr, std::string_view sRegNr,
                 std::string_view sPatientNr) {
  query.ParamByName("terapiplannr1").SetAsIntegerText(sTerapiplanNr);
  query.ParamByName("regnr1").SetAsIntegerText(sRegNr);
  query.ParamByName("patientnr1").SetAsIntegerText(sPatientNr);
}

}  // namespace

bool PatfhpStb_IsPending(TDM2& dm, int32_t iTerapiplanNr, int32_t iLopNr) {
  const StatementResult rows = RunStatement(dm.Database2,
                                            "SELECT COUNT(*) FROM PATFHPSTB WHERE TERAPIPLANNR = ? AND LOPNR = ? AND "
                                            "SIGNERAD IS NOT NULL AND SKICKAD IS NULL",
                                            {BoundValue::Integer(iTerapiplanNr), BoundValue::Integer(iLopNr)});
  return rows.rows.at(0).at(0).AsInteger() > 0;
}

void FHP1_Open(TDM2& dm, int32_t iTerapiplanNr) {
  TNVAdoQuery& query = dm.sources.ADOQFHP1;
  query.Close();
  for (const char* name : {"terapiplannr1", "terapiplannr2", "terapiplannr3", "terapiplannr4"}) {
    query.ParamByName(name).SetAsInteger(iTerapiplanNr);
  }
  query.Open();
}

void FHP2_Open(TDM2& dm, int32_t iUnikNr, int32_t kliniknr, const DateTimeValue& datum) {
  ClaimSourceQueries& sources = dm.sources;
  sources.ADOQFHP2 = dm.FKKOPPLINGARexists ? &sources.ADOQFHP2G4 : &sources.ADOQFHP2G2;
  TNVAdoQuery& query = *sources.ADOQFHP2;
  query.Close();
  query.ParamByName("UNIKNR").SetAsInteger(iUnikNr);
  if (TParameter* period = query.FindParam("prisperiodnr")) {
    period->SetAsInteger(PrisperiodForDate(dm, kliniknr, datum));
  }
  query.Open();
}

void Terapiplan_Open(TDM2& dm, std::string_view sTerapiplanNr, std::string_view sRegNr, std::string_view sPatientNr) {
  TNVAdoQuery& query = dm.sources.ADOTerapiplan;
  query.Close();
  SetPlanKeys(query, sTerapiplanNr, sRegNr, sPatientNr);
  query.Open();
}

void TerapiPlan1_Open(TDM2& dm, const DateTimeValue& dt1, const DateTimeValue& dt2, std::string_view sTerapiplanNr,
                      std::string_view sRegNr, std::string_view sPatientNr) {
  TNVAdoQuery& query = dm.sources.ADOTerapiplan1;
  query.Close();
  query.ParamByName("datum11").SetAsDateTime(dt1);
  query.ParamByName("datum12").SetAsDateTime(dt2);
  SetPlanKeys(query, sTerapiplanNr, sRegNr, sPatientNr);
  query.Open();
}

bool TerapiPlan_AllaHarDatum(TDM2& dm) {
  TNVAdoQuery& query = dm.sources.ADOTerapiplan;
  if (!query.Active() || query.IsEmpty()) return false;
  bool allDated = true;
  for (query.First(); !query.Eof() && allDated; query.Next()) {
    allDated = !query.FieldByName("DATUM").IsNull();
  }
  query.First();
  return allDated;
}

}  // namespace vardbro
