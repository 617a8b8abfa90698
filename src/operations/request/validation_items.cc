#include "operations/request/validation_items.h"

#include <string>

namespace vardbro {

StepResult CheckValidationItems(const tanden::ValidateClaimResponseFields& answer) {
  using Status = tanden::ValidateClaimItemStatusType;
  std::string reply;
  bool subscriptionMentioned = false;
  for (const tanden::ValidateClaimItemResultType& item : answer.item_result) {
    if (item.status == Status::N) continue;
    if (reply.empty()) reply = "ERROR: ";
    if (item.status == Status::S) {
      if (subscriptionMentioned) continue;
      reply +=
          " Patienten har abonnemang för minst en av diagnoserna och kan därför inte skickas till "
          "Försäkringskassan.\r";
      subscriptionMentioned = true;
    } else {
      reply += item.item_id + " " + item.reimbursement_comment.value_or("") + "\r";
    }
  }
  return reply.empty() ? StepResult::Ok() : StepResult::Failed(reply);
}

}  // namespace vardbro
