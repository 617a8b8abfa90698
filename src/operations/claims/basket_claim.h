#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "command/reply.h"
#include "db/sources/source_rows.h"
#include "operations/exchange/agency_exchange.h"
#include "operations/request/basket_row_filter.h"
#include "operations/request/claim_lookups.h"
#include "operations/request/patient_identity.h"
#include "operations/request/request_header.h"
#include "operations/request/treatment_elements.h"
#include "operations/request/treatment_once.h"
#include "operations/request/usage_fields.h"

namespace vardbro {

// What the two basket commands ("Validate_Claim_Done_Treatment",
// "Submit_Claim_Kundkorg") share: the basket's treatment rows, its clinic
// checked, and a claim request filled from them.
class BasketClaim {
 public:
  explicit BasketClaim(AgencyExchange& exchange) : exchange_(exchange), lookups_(exchange.Module()) {}

  // Connects the organisation's database, reads the basket's rows for the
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
  using RowAction = std::function<void(const BasketLine& line, int32_t itemId)>;

  // Goes through the rows in order, the filter deciding: an FK-relevant row
  // becomes the request's next treatment element and is handed to
  // `included` with its item-id; any other row to `excluded` (item-id -1).
  // The first row with an agency code but no diagnosis stops the filling.
  // A row the basket query lists twice (one treatment on the same tooth and
  // surface, once per matching price period) is taken once.
  template <class Request>
  Treatments FillTreatments(Request& request, const RowAction& included, const RowAction& excluded);

  const ClinicRecord& Clinic() const { return clinic_; }
  const std::string& Kundkorgnr() const { return kundkorgnr_; }
  int32_t KundkorgnrValue() const { return basket_.head.kundkorgnr; }
  int32_t Patientnr() const { return basket_.head.patientnr; }

 private:
  AgencyExchange& exchange_;
  DatabaseClaimLookups lookups_;
  BasketRows basket_;
  std::optional<DateTimeValue> latestDate_;
  std::string kundkorgnr_;
  ClinicRecord clinic_;
};

template <class Request>
StepResult BasketClaim::FillHead(Request& request) {
  const BasketHead& head = basket_.head;
  SetRequestDefaults(request, exchange_.ProgramVersion(), false);
  exchange_.Track(request);
  SetRequestHeader(request, clinic_.organisationNumber, head.levnr1, head.vardgivare, clinic_.headOfClinic);
  SetClaimReference(request, head.lateReason, head.patientText + head.kundkorgnrText);
  GetSSNAll(head.patientKey, request);
  GetHighcostReset(lookups_, head.usage, request);
  latestDate_ = SetBasketClaimId(basket_.lines, request);
  bool chequesClaimed = false;
  return AddChequeUsage(lookups_, head.usage, request, chequesClaimed);
}

template <class Request>
BasketClaim::Treatments BasketClaim::FillTreatments(Request& request, const RowAction& included,
                                                    const RowAction& excluded) {
  Treatments result;
  TreatmentOnce once;
  for (const BasketLine& line : basket_.lines) {
    if (!once.First(line.uniknr, line.place)) continue;
    result.visitedCodes += (result.visitedCodes.empty() ? "" : ",") + line.fkCode;
    const BasketRowDecision decision = FilterBasketRow(line);
    if (decision.verdict == BasketRowDecision::Verdict::Refuse) {
      result.refusal = decision.refusal;
      break;
    }
    if (decision.verdict == BasketRowDecision::Verdict::Exclude) {
      excluded(line, -1);
      continue;
    }
    FillTreatment(lookups_, line, request, latestDate_);
    ++result.included;
    included(line, static_cast<int32_t>(request.treatment.size()));
  }
  return result;
}

}  // namespace vardbro
