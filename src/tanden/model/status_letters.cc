#include "tanden/model/status_letters.h"

namespace vardbro::tanden {

std::string PAItemStatusLetter(PAClaimItemStatusType status) { return std::string(Letter(status)); }

}  // namespace vardbro::tanden
