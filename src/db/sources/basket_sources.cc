/*
 * Opens the query behind a basket (kundkorg) and reads its head and lines into plain rows.
 * OpenBasketQuery picks one of three prepared queries from the price-list type and
 * periodMappingsExist. For the period query it first looks up the basket's date and clinic to find
 * its price period. ReadBasketRows then reads the head and one line per row, and closes the query.
 */
#include "db/sources/basket_sources.h"

#include <stdexcept>

#include "db/sources/price_periods.h"
#include "db/sources/source_row_reading.h"

namespace vardbro {

using namespace row_reading;

namespace {

// The row's datum; the zero date when NULL, nullopt when it cannot be read.
std::optional<DateTimeValue> ReadDate(SqlQuery& row) {
  // Only invalid_argument turns into nullopt; any other exception propagates.
  try {
    return row.FieldByName("datum").AsDateTime();
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  }
}

// Read from the row the query stands on, which is the first one when called from ReadBasketRows.
BasketHead ReadHead(SqlQuery& row) {
  return {.kundkorgnr = Integer32(row, "KUNDKORGNR"),
          .patientText = row.FieldByName("PATIENTNR").AsString(),
          .kundkorgnrText = row.FieldByName("KUNDKORGNR").AsString(),
          .patientnr = Integer32(row, "patientnr"),
          .kliniknr = Integer32(row, "KLINIKNR"),
          .levnr1 = row.FieldByName("levnr1").AsString(),
          .vardgivare = row.FieldByName("vardgivare").AsString(),
          .lateReason = row.FieldByName("LATEREASON").AsString(),
          .patientKey = ReadPatientKey(row),
          .usage = ReadClaimUsage(row)};
}

}  // namespace

SqlQuery& OpenBasketQuery(DataModule& dm, std::string_view basketNumber, std::string_view prislistetyp) {
  ClaimSourceQueries& sources = dm.sources;
  DateTimeValue date;
  int32_t clinic = 0;
  SqlQuery* chosen = &sources.basketByDate;
  // Any type but "2" uses the old price-list query, for example "1" gives basketOldPriceList. Type
  // "2" uses basketInPeriod when period mappings exist, else basketByDate.
  if (prislistetyp != "2") {
    chosen = &sources.basketOldPriceList;
  } else if (dm.periodMappingsExist) {
    chosen = &sources.basketInPeriod;
    SqlQuery& first = sources.basketDateAndClinic;
    first.Close();
    first.ParamByName("kundkorgnr").SetAsIntegerText(basketNumber);
    first.Open();
    // The date and clinic come from the row the query stands on after Open, and are read before it
    // is closed.
    date = first.FieldByName("DATUM").AsDateTime();
    clinic = static_cast<int32_t>(first.FieldByName("TRKLINIKNR").AsInteger());
    first.Close();
  }
  SqlQuery& query = *chosen;
  query.Close();
  query.ParamByName("kundkorgnr").SetAsIntegerText(basketNumber);
  // Only a query with a prisperiodnr parameter gets a period. If the first look-up did not run, it
  // is looked up with a default date and clinic 0.
  if (QueryParameter* period = query.FindParam("prisperiodnr"))
    period->SetAsInteger(PrisperiodForDate(dm, clinic, date));
  query.Open();
  // The query is returned open, and the caller must close it, as ReadBasketRows does.
  return query;
}

BasketLine ReadBasketLine(SqlQuery& row) {
  return {.uniknr = Integer32(row, "uniknr"),
          .claimId = row.FieldByName("claimid").AsString(),
          .date = ReadDate(row),
          .diagnosis = row.FieldByName("diagnoskod").AsString(),
          .fkCode = row.FieldByName("FK_KOD").AsString(),
          .alternative = IsYes(row, "altkod"),
          .kliniknr = Integer32(row, "KLINIKNR"),
          .place = ReadToothPlace(row),
          .referral = IsYes(row, "REFERRAL"),
          .unitPrice = row.FieldByName("APRIS").AsCurrency(),
          .quantity = row.FieldByName("ANTAL").AsCurrency(),
          .baseAmount = AmountOrNull(row, "grundbelopp"),
          .hasSubsidyList = !row.FieldByName("SUBNAMN").IsNull()};
}

std::optional<ReversalBasket> ReadReversalBasket(DataModule& dm, int32_t kundkorgnr) {
  SqlQuery& basket = dm.sources.basketReversal;
  basket.Close();
  basket.ParamByName("kundkorgnr").SetAsInteger(kundkorgnr);
  basket.Open();
  if (basket.IsEmpty()) return std::nullopt;
  // Reads the first row. reversed is true when REV_CLAIM_SKICKADDATUM is set.
  basket.First();
  ReversalBasket read{.reversed = !basket.FieldByName("REV_CLAIM_SKICKADDATUM").IsNull(),
                      .claimId = basket.FieldByName("CLAIMID").AsString(),
                      .kliniknr = Integer32(basket, "KLINIKNR"),
                      .levnr1 = basket.FieldByName("LEVNR1").AsString()};
  basket.Close();
  return read;
}

BasketRows ReadBasketRows(DataModule& dm, std::string_view basketNumber, std::string_view prislistetyp) {
  SqlQuery& query = OpenBasketQuery(dm, basketNumber, prislistetyp);
  BasketRows basket;
  // An empty result leaves head as default and adds no lines. Otherwise the loop starts on the row
  // the head came from, so that row is also the first line.
  if (!query.IsEmpty()) basket.head = ReadHead(query);
  for (; !query.Eof(); query.Next()) basket.lines.push_back(ReadBasketLine(query));
  query.Close();
  return basket;
}

}  // namespace vardbro
