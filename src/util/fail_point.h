#pragma once

#include <string_view>

// Named points in work that must survive a crash (an answer FK delivered,
// kept and then applied). A test names one point in the environment variable
// VARDBRO_FAIL_POINT, as "name" or "name:n", and the process kills itself with
// SIGKILL the first (or n-th) time it passes there: no destructor, no
// rollback, no flush, as a power cut or the OOM killer would end it. Without
// the variable a point costs one comparison.
namespace vardbro {

void FailPoint(std::string_view name);

}  // namespace vardbro
