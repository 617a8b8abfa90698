/*
 * Builds reply and journal texts by walking an answer's item, failure, error or comment list; the
 * answer texts share the entry form " ITEMID<id>=<text>," and the rule that any collected text
 * means "ERROR:" and none means "OK:".
 */
#include "operations/request/result_texts.h"

#include <algorithm>

#include "util/text.h"

namespace vardbro {

namespace {

// The leading space and trailing comma let entries be appended back to back without separator
// logic.
std::string ItemEntry(std::string_view id, std::string_view text) {
  return " ITEMID" + std::string(id) + "=" + std::string(text) + ",";
}

// Generic over item types whose status enum has a D member, so one loop serves submission and
// pre-assessment answers; an absent comment leaves nothing after "=".
template <class Item>
std::string DeniedEntries(const std::vector<Item>& items) {
  std::string text;
  for (const Item& item : items) {
    if (item.status == decltype(item.status)::D) {
      text += ItemEntry(item.itemId, item.reimbursementComment.value_or(""));
    }
  }
  return text;
}

std::string ErrorOrOk(const std::string& text) { return text.empty() ? "OK:" : "ERROR:" + text; }

}  // namespace

std::string SubmitAnswerText(const tanden::SubmitClaimResponseFields& answer, bool listDeniedItems) {
  std::string text = listDeniedItems ? DeniedEntries(answer.itemResult) : std::string();
  // Comments are added whether or not denied items are listed, so comments alone already turn the
  // answer into "ERROR:".
  if (!answer.commentary.empty()) {
    text += "\rKommentarer:\r";
    for (const tanden::CommentaryType& commentary : answer.commentary) {
      text += ItemEntry(commentary.id, commentary.commentary);
    }
  }
  return ErrorOrOk(text);
}

std::string DeniedItemsText(const tanden::PreAssessmentClaimResponseFields& answer, bool listDeniedItems) {
  return ErrorOrOk(listDeniedItems ? DeniedEntries(answer.itemResult) : std::string());
}

std::string FailedReimbursementText(const tanden::ClaimResponseType& answer) {
  std::string text;
  for (const tanden::ReimbursementType& failed : answer.failedReimbursement) {
    text += ItemEntry(failed.itemId, failed.reimbursementComment.value_or(""));
  }
  return ErrorOrOk(text);
}

std::string ErrorTextList(const std::vector<tanden::ErrorType>& errors) {
  std::string text;
  for (const tanden::ErrorType& error : errors) {
    // Each text already ends in ",", so this extra comma puts two between entries: "a,,b,".
    if (!text.empty()) text += ",";
    text += error.errorText + ",";
  }
  return text;
}

std::string ErrorDetailList(const std::vector<tanden::ErrorType>& errors) {
  std::string text;
  for (const tanden::ErrorType& error : errors) {
    if (!text.empty()) text += ",";
    text += "error_code=" + error.errorCode + ",error_text=" + error.errorText +
            ",error_details=" + error.errorDetails.value_or("");
  }
  return text;
}

std::string CommentaryLines(const std::vector<tanden::CommentaryType>& commentaries) {
  std::string text;
  for (const tanden::CommentaryType& commentary : commentaries) {
    if (!text.empty()) text += "\r";
    text += commentary.commentary;
  }
  // Trim touches only the ends of the joined text, so spaces inside the text survive: " a " and "b
  // " become "a \rb".
  return std::string(Trim(text));
}

bool AnyItemDenied(const tanden::ValidateClaimResponseFields& answer) {
  return std::any_of(answer.itemResult.begin(), answer.itemResult.end(),
                     [](const auto& item) { return item.status == tanden::ValidateClaimItemStatusType::D; });
}

}  // namespace vardbro
