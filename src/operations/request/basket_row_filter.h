#pragma once

#include <string>

#include "command/reply.h"
#include "db/sources/source_rows.h"

// Which rows of a cash-desk basket go to FK.
namespace vardbro {

struct BasketRowDecision {
  enum class Verdict {
    Include,  // a treatment element of the claim
    Exclude,  // not for FK: marked not sent
    Refuse,   // the basket cannot be sent at all; `refusal` says why
  };
  Verdict verdict = Verdict::Exclude;
  Reply refusal = Reply::None();
};

// A row with an FK code (FK_KOD) but no diagnosis (diagnoskod) stops the
// basket. A row is included when it has both, its grundbelopp is above 0 or
// NULL and it has a subsidy list (SUBNAMN not NULL); every other row is
// excluded.
BasketRowDecision FilterBasketRow(const BasketLine& line);

}  // namespace vardbro
