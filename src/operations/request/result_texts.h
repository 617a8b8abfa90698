#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tanden/model/answer_types.h"
#include "tanden/model/queued_answer_types.h"
#include "tanden/model/shared_types.h"

// The texts made from FK's answers for replies and journal rows. Lines inside
// a text are separated by a carriage return ("\r") alone.
namespace vardbro {

// A submission answer (v3 and v4): with `listDeniedItems`, " ITEMID<id>=<comment>,"
// for every item FK denied (D); then, when FK commented, "\rKommentarer:\r" and
// " ITEMID<id>=<commentary>," for each comment. "ERROR:" + that text, or "OK:"
// when it is empty.
std::string SubmitAnswerText(const tanden::SubmitClaimResponseFields& answer, bool listDeniedItems);

// A pre-assessment answer (v3 and v4): with `listDeniedItems`,
// " ITEMID<id>=<comment>," for every denied item; "ERROR:" + that text, or
// "OK:" when it is empty.
std::string DeniedItemsText(const tanden::PreAssessmentClaimResponseFields& answer, bool listDeniedItems);

// A claim answer: "OK:" when no reimbursement failed, otherwise "ERROR:"
// followed by " ITEMID<id>=<comment>," for each failed one.
std::string FailedReimbursementText(const tanden::ClaimResponseType& answer);

// FK's error texts, each followed by ",", with one more "," between two
// entries ("a,,b,").
std::string ErrorTextList(const std::vector<tanden::ErrorType>& errors);
// Every error as "error_code=" + code + ",error_text=" + text +
// ",error_details=" + details (empty when absent), the errors apart by ",".
std::string ErrorDetailList(const std::vector<tanden::ErrorType>& errors);

// FK's comments one a line, the whole trimmed (no trailing line break).
std::string CommentaryLines(const std::vector<tanden::CommentaryType>& commentaries);

// Whether FK denied (D) at least one item of a validation (v3 and v4).
bool AnyItemDenied(const tanden::ValidateClaimResponseFields& answer);

}  // namespace vardbro
