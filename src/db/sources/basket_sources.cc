#include "db/sources/basket_sources.h"

#include <stdexcept>
#include <tuple>

#include "db/sources/price_periods.h"

namespace vardbro {

namespace {

TNVAdoQuery& Selected(TDM2& dm) {
  TNVAdoQuery* query = dm.sources.qryTerapiSirkaG2;
  if (query == nullptr || !query->Active()) throw std::logic_error("TerapiSirkaG2: no basket query is open");
  return *query;
}

auto Ordered(const DateTimeValue& value) {
  const LocalDateTime& t = value.local;
  return std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second, value.millisecond);
}

}  // namespace

void TerapiSirkaG2_Open(TDM2& dm, std::string_view sKundkorgNr, std::string_view prislistetyp) {
  ClaimSourceQueries& sources = dm.sources;
  DateTimeValue date;
  int32_t clinic = 0;
  if (prislistetyp != "2") {
    sources.qryTerapiSirkaG2 = &sources.qryTerapiSirkaG2OLD;
  } else if (dm.FKKOPPLINGARexists) {
    sources.qryTerapiSirkaG2 = &sources.qryTerapiSirkaG4;
    TNVAdoQuery& first = sources.QGETDATUMKLINIKFROMKUNDKORG;
    first.Close();
    first.ParamByName("kundkorgnr").SetAsIntegerText(sKundkorgNr);
    first.Open();
    date = first.FieldByName("DATUM").AsDateTime();
    clinic = static_cast<int32_t>(first.FieldByName("TRKLINIKNR").AsInteger());
    first.Close();
  } else {
    sources.qryTerapiSirkaG2 = &sources.qryTerapiSirkaG2NYA;
  }
  TNVAdoQuery& query = *sources.qryTerapiSirkaG2;
  query.Close();
  query.ParamByName("kundkorgnr").SetAsIntegerText(sKundkorgNr);
  if (TParameter* period = query.FindParam("prisperiodnr")) period->SetAsInteger(PrisperiodForDate(dm, clinic, date));
  query.Open();
}

void TerapiSirkaG2_Close(TDM2& dm) {
  if (dm.sources.qryTerapiSirkaG2 != nullptr) dm.sources.qryTerapiSirkaG2->Close();
}

int64_t TerapiSirkaG2_GetInt(TDM2& dm, std::string_view sFieldName) {
  return Selected(dm).FieldByName(sFieldName).AsInteger();
}

std::string TerapiSirkaG2_GetString(TDM2& dm, std::string_view sFieldName) {
  return Selected(dm).FieldByName(sFieldName).AsString();
}

bool TerapiSirkaG2_IsNull(TDM2& dm, std::string_view sFieldName) {
  return Selected(dm).FieldByName(sFieldName).IsNull();
}

DateTimeValue TerapiSirkaG2_GetMaxDatum(TDM2& dm) {
  TNVAdoQuery& query = Selected(dm);
  DateTimeValue latest;
  for (; !query.Eof(); query.Next()) {
    const DateTimeValue datum = query.FieldByName("datum").AsDateTime();
    if (Ordered(datum) > Ordered(latest)) latest = datum;
  }
  query.First();
  return latest;
}

}  // namespace vardbro
