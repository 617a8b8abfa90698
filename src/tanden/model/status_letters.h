#pragma once

#include <string>
#include <string_view>

#include "tanden/model/enumerations.h"

// The one-letter codes under which the practice tables store FK's statuses.
// A letter read back that names no status counts as denied (D). A status FK
// did not give (kNotGiven) has the empty letter.
namespace vardbro::tanden {

// A claim item's status (A, S, R, N, D) as its own letter, and back: "A",
// "S", "R", "N" to their statuses, any other text (empty too) to D.
std::string ItemStatusLetter(ClaimItemStatusType status);
ClaimItemStatusType ItemStatusFromLetter(std::string_view letter);

// A pre-assessment item's status (A, S, R, N, D, O) as its own letter.
std::string PAItemStatusLetter(PAClaimItemStatusType status);

// A claim's status (A, M, P, D) as its own letter, and back: "A", "M", "P" to
// their statuses, any other text (empty too) to D.
std::string ClaimStatusLetter(ClaimStatusType status);
ClaimStatusType ClaimStatusFromLetter(std::string_view letter);

// A claim's status as the approval flag of the practice tables: approved "T",
// manual handling "M", pending "P", denied "F"; empty for kNotGiven (FK's
// verdict is not known, so no flag is set).
std::string ClaimApprovalLetter(ClaimStatusType status);

// A special-dental-care decision (A, D, M) as its own letter.
std::string StbStatusLetter(PASTBStatusType status);

// A reversal's status (A, M, D) as its own letter.
std::string ReverseStatusLetter(ReverseClaimStatusType status);

}  // namespace vardbro::tanden
