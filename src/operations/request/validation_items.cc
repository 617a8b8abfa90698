/*
 * Turns FK's per-item validation answer into one step result: an error reply listing the refused
 * or denied items, with the subscription sentence added at most once.
 */
#include "operations/request/validation_items.h"

namespace vardbro {

StepResult CheckValidationItems(const tanden::ValidateClaimResponseFields& answer) {
  using Status = tanden::ValidateClaimItemStatusType;
  Reply reply = Reply::Ok();
  bool subscriptionMentioned = false;
  for (const tanden::ValidateClaimItemResultType& item : answer.itemResult) {
    if (item.status == Status::N) continue;
    // The first item with an opinion turns the Ok reply into an empty error, so every later Append
    // extends that one reply.
    if (!reply.Failed()) reply = Reply::Error("");
    if (item.status == Status::S) {
      if (subscriptionMentioned) continue;
      reply.Append(
          " Patienten har abonnemang för minst en av diagnoserna och kan därför inte skickas till "
          "Försäkringskassan.\r");
      subscriptionMentioned = true;
    } else {
      reply.Append(item.itemId + " " + item.reimbursementComment.value_or("") + "\r");
    }
  }
  return reply.Failed() ? StepResult::Failed(reply) : StepResult::Ok();
}

}  // namespace vardbro
