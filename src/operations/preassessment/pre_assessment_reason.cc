/*
 * Converts the RTF to plain text before flattening, so the CR, LF and TAB replaced afterwards are
 * those of the plain text and not RTF markup.
 */
#include "operations/preassessment/pre_assessment_reason.h"

#include <algorithm>

#include "util/rtf_text.h"
#include "util/text.h"

namespace vardbro {

std::string PreAssessmentReason(std::string_view fritext) {
  std::string text = RtfToPlainText(fritext);
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\t'; }, ' ');
  return std::string(Trim(text));
}

}  // namespace vardbro
