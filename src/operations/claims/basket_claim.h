#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "command/reply.h"
#include "db/query/nv_ado_query.h"
#include "db/sources/basket_sources.h"
#include "operations/exchange/agency_exchange.h"
#include "operations/request/basket_row_filter.h"
#include "operations/request/patient_identity.h"
#include "operations/request/request_header.h"
#include "operations/request/treatment_elements.h"
#include "operations/request/usage_fields.h"
#include "operations/request/treatment_once.h"

namespace vardbro {

// What the two basket commands ("Validate_Claim_Done_Treatment",
// "Submit_Claim_Kundkorg") share: the basket's treatment rows, its clinic
// checked, and a claim request filled from them.
class BasketClaim {
 public:
  explicit BasketClaim(AgencyExchange& exchange) : exchange_(exchange) {}

  // Connects the organisation's database, opens the basket's rows for the
  // command's kundkorgnr and prislistetyp and checks the clinic of its first
  // row. A stop carries the refusal.
  Stop Open();

  // The claim's head from the first row: header, reference (LATEREASON,
  // patient and basket number), patient identity, usage fields, and the
  // basket's claim-id with its latest treatment date when it has one. Then
  // the cheque usage, whose failure the result carries.
  template <class Request>
  StepResult FillHead(Request& request);

  // How the treatment rows went into the request.
  struct Treatments {
    int included = 0;
    // The row that stopped the filling (an agency code without diagnosis).
    std::optional<Reply> refusal;
    // FK_KOD of every row visited, comma-separated.
    std::string visitedCodes;
  };
  using RowAction = std::function<void(TNVAdoQuery& row, int32_t itemId)>;

  // Goes through the rows in order, the filter deciding: an FK-relevant row
  // becomes the request's next treatment element and is handed to
  // `included` with its item-id; any other row to `excluded` (item-id -1).
  // The first row with an agency code but no diagnosis stops the filling.
  // A row the basket query lists twice (one treatment on the same tooth and
  // surface, once per matching price period) is taken once.
  template <class Request>
  Treatments FillTreatments(Request& request, const RowAction& included, const RowAction& excluded);

  TNVAdoQuery& rows() { return *exchange_.dm().sources.qryTerapiSirkaG2; }
  // The therapy (UNIKNR) of a basket row.
  static int32_t UnikNr(TNVAdoQuery& row) { return static_cast<int32_t>(row.FieldByName("uniknr").AsInteger()); }
  const ClinicRecord& clinic() const { return clinic_; }
  const std::string& kundkorgnr() const { return kundkorgnr_; }
  int32_t kundkorgnrValue() const { return kundkorgnrValue_; }
  int32_t patientnr() const { return patientnr_; }

 private:
  AgencyExchange& exchange_;
  std::optional<DateTimeValue> latestDate_;
  std::string kundkorgnr_;
  int32_t kundkorgnrValue_ = 0;
  int32_t patientnr_ = 0;
  ClinicRecord clinic_;
};

template <class Request>
StepResult BasketClaim::FillHead(Request& request) {
  TNVAdoQuery& row = rows();
  row.First();
  SetRequestDefaults(request, exchange_.programVersion(), false);
  exchange_.Track(request);
  SetRequestHeader(request, clinic_.organisationNumber, row.FieldByName("levnr1").AsString(),
                   row.FieldByName("vardgivare").AsString(), clinic_.headOfClinic);
  SetClaimReference(request, row.FieldByName("LATEREASON").AsString(),
                    row.FieldByName("PATIENTNR").AsString() + row.FieldByName("KUNDKORGNR").AsString());
  GetSSNAll(row, request);
  GetHighcostReset(exchange_.dm(), row, request);
  latestDate_ = SetBasketClaimId(exchange_.dm(), request);
  bool chequesClaimed = false;
  return CheckUsage_DB(exchange_.dm(), row, request, chequesClaimed);
}

template <class Request>
BasketClaim::Treatments BasketClaim::FillTreatments(Request& request, const RowAction& included,
                                                    const RowAction& excluded) {
  Treatments result;
  TreatmentOnce once;
  TNVAdoQuery& row = rows();
  for (row.First(); !row.Eof(); row.Next()) {
    if (!once.First(row)) continue;
    const std::string code = row.FieldByName("FK_KOD").AsString();
    result.visitedCodes += (result.visitedCodes.empty() ? "" : ",") + code;
    const BasketRowDecision decision = FilterBasketRow(row);
    if (decision.verdict == BasketRowDecision::Verdict::Refuse) {
      result.refusal = decision.refusal;
      break;
    }
    if (decision.verdict == BasketRowDecision::Verdict::Exclude) {
      excluded(row, -1);
      continue;
    }
    Treatment_Fill(exchange_.dm(), row, request, latestDate_);
    ++result.included;
    included(row, static_cast<int32_t>(request.treatment.size()));
  }
  return result;
}

}  // namespace vardbro
