/*
 * BasketClaim::Open connects the database and fills kundkorgnr_, basket_ and clinic_. FillHead and
 * FillTreatments read these, so Open must succeed first.
 */
#include "operations/claims/basket_claim.h"

#include "db/sources/basket_sources.h"

namespace vardbro {

Stop BasketClaim::Open() {
  if (Stop stop = exchange_.Connect()) return stop;
  const CommandParameters& parameters = exchange_.Parameters();
  kundkorgnr_ = parameters.Value("kundkorgnr");
  basket_ = ReadBasketRows(exchange_.Module(), kundkorgnr_, parameters.Value("prislistetyp"));
  if (basket_.lines.empty()) return Reply::Error("Kundkorgen med nummer " + kundkorgnr_ + " kunde inte hittas!");
  return exchange_.CheckClinic(basket_.head.kliniknr, clinic_);
}

}  // namespace vardbro
