#pragma once

#include <string>
#include <string_view>

namespace vardbro {

// The reason a pre-assessment gives FK: the plain text of the form's rich
// text (FRITEXT), on one line — every CR, LF and TAB a space — and trimmed.
std::string PreAssessmentReason(std::string_view fritext);

}  // namespace vardbro
