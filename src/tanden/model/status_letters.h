#pragma once

#include <string>

#include "tanden/model/enumerations.h"

// The one-letter codes under which the practice tables store FK's statuses.
namespace vardbro::tanden {

// A pre-assessment item's status (A, S, R, N, D, O) as its own letter.
std::string PAItemStatusLetter(PAClaimItemStatusType status);

}  // namespace vardbro::tanden
