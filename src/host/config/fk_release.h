#pragma once

#include <functional>
#include <string>

#include "util/clock.h"

namespace vardbro {

// Settles the FK release the message variants follow (4: the v3 messages,
// 5: the v4 messages) from \FKVersion: the current release, switched to the
// next one once the day after NextVersionDate has come. A fresh installation
// schedules release 5 for the day after 2017-05-01. Any failure gives 4 and
// is reported through `reportError`.
int SetFKVersion(const Clock& clock, const std::function<void(const std::string&)>& reportError);

}  // namespace vardbro
