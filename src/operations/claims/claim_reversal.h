#pragma once

#include "command/command_handlers.h"
#include "operations/exchange/agency_services.h"

namespace vardbro {

// "Reverse_Claim" (Proc_Reverse_Claim_Ver1): orgnr, dbconnection,
// kundkorgnr, claim_id. Withdraws the basket's claim at FK
// (ReverseClaimRequest.v2 under every release), the basket's reversal marked
// as sent under its journal row before the request goes (FK's definite
// refusal takes the mark back; a reversal FK may have stays marked and the
// reply says so); FK's decision comes later through the message queue.
// The claim reversed is the basket's own: a claim_id that names another
// claim is refused, and an empty one takes the basket's. A basket not
// found, one whose reversal was sent already, or one whose clinic lacks an
// organisation number, head or certificate is refused before anything is
// sent. Answers "OK:".
Reply ReverseClaim(const AgencyServices& services, CommandRequest& request);

}  // namespace vardbro
