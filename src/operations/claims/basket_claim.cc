#include "operations/claims/basket_claim.h"

namespace vardbro {

Stop BasketClaim::Open() {
  if (Stop stop = exchange_.Connect()) return stop;
  const CommandParameters& parameters = exchange_.parameters();
  kundkorgnr_ = parameters.Value("kundkorgnr");
  TerapiSirkaG2_Open(exchange_.dm(), kundkorgnr_, parameters.Value("prislistetyp"));
  if (rows().IsEmpty()) return Reply::Error("Kundkorgen med nummer " + kundkorgnr_ + " kunde inte hittas!");
  rows().First();
  kundkorgnrValue_ = static_cast<int32_t>(rows().FieldByName("KUNDKORGNR").AsInteger());
  patientnr_ = static_cast<int32_t>(rows().FieldByName("patientnr").AsInteger());
  return exchange_.CheckClinic(static_cast<int32_t>(rows().FieldByName("KLINIKNR").AsInteger()), clinic_);
}

}  // namespace vardbro
