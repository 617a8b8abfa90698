#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/data_module.h"

namespace vardbro {

// The special-dental-care codes of the patient's approved decisions and of
// the registration (BEHUPPG.STBKOD of `registration`), trimmed, in the order
// a cause is taken from them: answered decisions newest first, then the
// registration's own code, then decisions not yet answered. Runs on
// dm.probeQuery.
std::vector<std::string> ReadStbCauses(DataModule& dm, int64_t patient, int64_t registration);

}  // namespace vardbro
