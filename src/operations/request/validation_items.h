#pragma once

#include "operations/request/step_result.h"
#include "tanden/model/answer_types.h"

// FK's verdict on the items of a claim validation (v3 and v4), as the basket
// and cash-desk validations answer it.
namespace vardbro {

// ok when no item was refused (R), denied (D) or covered by the patient's
// subscription (S); items FK has no opinion on (N) are skipped. Otherwise the
// reply is "ERROR: " followed, in item order, by "<item id> <comment>\r" for
// each R or D item, and once per answer by the subscription sentence and "\r"
// at the first S item.
StepResult CheckValidationItems(const tanden::ValidateClaimResponseFields& answer);

}  // namespace vardbro
