/*
 * Turns the reading gaps of a GetMessage answer into text: GapsOfPart picks and joins the gaps
 * that concern one slot, IncompleteAnswerStatus prefixes that text for the journal row, and
 * ReportIncompleteAnswer logs it together with the request-id and the FKSVAR number.
 */
#include "inbound/answer_gaps.h"

#include "tanden/model/elements.h"

namespace vardbro {

namespace {

constexpr std::string_view kIncomplete = "Incomplete answer from FK: ";
// An answer of thousands of broken lines still makes a line one can read.
constexpr int kGapsNamed = 20;

}  // namespace

std::string GapsOfPart(const tanden::ReadingGaps& gaps, std::string_view slotName) {
  const std::string answer(tanden::GetMessageResponse::kElementName);
  const std::string slot = answer + "/" + std::string(slotName);
  std::string text;
  int named = 0;
  int more = 0;
  for (const tanden::ReadingGap& gap : gaps) {
    // Matching on slot + "/" keeps a slot such as "Foo.v2" from taking the gaps of a sibling named
    // "Foo.v20"; gaps on the answer element itself concern every part.
    const bool inSlot = gap.where == slot || gap.where.starts_with(slot + "/");
    if (!inSlot && gap.where != answer) continue;
    // Example: 25 matching gaps give the first 20 joined by "; ", followed by "; and 5 more".
    if (named == kGapsNamed) {
      ++more;
      continue;
    }
    if (named++ > 0) text += "; ";
    text += gap.what + " in " + gap.where;
  }
  if (more > 0) text += "; and " + std::to_string(more) + " more";
  return text;
}

std::string IncompleteAnswerStatus(std::string_view gaps) {
  return gaps.empty() ? std::string() : std::string(kIncomplete) + std::string(gaps);
}

void ReportIncompleteAnswer(DataModule& dm, std::string_view slotName, std::string_view requestId, int32_t keptAs,
                            std::string_view gaps) {
  dm.LogError(std::string(kIncomplete) + std::string(slotName) + " for request-id \"" + std::string(requestId) +
                  "\" (kept as answer " + std::to_string(keptAs) +
                  " in FKSVAR) is applied as far as it goes; it lacks: " + std::string(gaps),
              kIncompleteAnswerLog);
}

}  // namespace vardbro
